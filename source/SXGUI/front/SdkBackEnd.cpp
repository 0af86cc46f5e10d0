// The programming interface's back ends (see SdkBackEnd.h).
#include "SdkBackEnd.h"

#include <QDir>
#include <QVariantList>

#include "DriveIndexMap.h"
#include "rules/IndexRuleMgr.h"
#include "search/Search.h"

namespace {

// Ids travel as unsigned decimal text: -2 becomes "18446744073709551614". As a JSON number, an id
// beyond 2^53 could lose digits in a client that reads numbers as doubles.
QString FileIdText(const qint64& fileId) {
    return QString::number(static_cast<quint64>(fileId));
}

// The part of the echo that SearchV3 and GetResultV3 share; GetResultV3 adds its paging keys to
// it.
QVariantMap SearchEcho(const QString& pattern, const QString& filterDir, const QString& filterExt,
                       const qint64& lastModifyBegin, const qint64& lastModifyEnd) {
    return {{"pattern", pattern},
            {"filterDir", filterDir},
            {"filterExt", filterExt},
            {"lastModifyBegin", lastModifyBegin},
            {"lastModifyEnd", lastModifyEnd}};
}

void Fill(QVariantMap& data, const QVariantMap& input, const QVariantMap& output) {
    data.insert("input", input);
    data.insert("output", output);
}

}  // namespace

CSdkBackEnd::CSdkBackEnd(const CDriveIndexMap& indexes, FilePathLookup filePath)
    : m_indexes(indexes), m_filePath(std::move(filePath)) {}

// The returned function keeps a reference to indexes, so the map must outlive it. It asks the
// indexes in turn and stops at the first that knows the id, which leaves that index's path in
// path.
CSdkBackEnd::FilePathLookup CSdkBackEnd::LookupInIndexes(const CDriveIndexMap& indexes) {
    return [&indexes](const qint64& fileId, QString& path) {
        for (const QSharedPointer<CSearch>& search : indexes.Indexes()) {
            if (search->GetFilePath(fileId, path, true, true)) {
                return true;
            }
        }
        return false;
    };
}

const QStringList& CSdkBackEnd::ResultFields() {
    static const QStringList kFields = {"fid", "lastModify", "size", "file"};
    return kFields;
}

// Picks the one index of the device that holds path, so a search covers a single drive index.
// Empty and relative paths name no device and give null, which the V3 methods turn into errno 1.
QSharedPointer<CSearch> CSdkBackEnd::IndexOfPath(const QString& path) const {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return {};
    }
    return m_indexes.Find(CIndexRuleMgr::GetVolumeSource().pathDevice(path));
}

// Goes from id to path and from path to device, since the id alone does not tell which index to
// ask. An empty lookup function or an unknown id gives null.
QSharedPointer<CSearch> CSdkBackEnd::IndexOfFile(const qint64& fileId) const {
    QString path;
    if (!m_filePath || !m_filePath(fileId, path)) {
        return {};
    }
    return IndexOfPath(path);
}

// The count alone does not tell "no hits" from "no index": both give 0, but the first returns
// errno 0 and the second 1. The data is filled in either way.
int CSdkBackEnd::SearchV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                          const QString& filterExt, const qint64& lastModifyBegin,
                          const qint64& lastModifyEnd) {
    const QSharedPointer<CSearch> search = IndexOfPath(filterDir);
    const int count = search ? search->GetSearchResultCountV3(pattern, filterDir, filterExt,
                                                              lastModifyBegin, lastModifyEnd)
                             : 0;
    Fill(data, SearchEcho(pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd),
         {{"count", count}});
    return search ? 0 : 1;
}

int CSdkBackEnd::GetResultV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                             const QString& filterExt, const int& limit, const int& offset,
                             const int& order, const qint64& lastModifyBegin,
                             const qint64& lastModifyEnd) {
    const QSharedPointer<CSearch> search = IndexOfPath(filterDir);
    QVariantList rows;
    // With an index, its own result code is passed on; without one the code is 1 and the row list
    // stays empty.
    const int result =
        search ? search->GetSearchResultV3(rows, pattern, filterDir, filterExt, limit, offset,
                                           order, lastModifyBegin, lastModifyEnd)
               : 1;
    QVariantMap input = SearchEcho(pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd);
    input.insert("limit", limit);
    input.insert("offset", offset);
    input.insert("order", order);
    // Here "count" is the number of rows in this answer, not the total number of hits; SearchV3
    // gives the index's count for the same filters.
    Fill(data, input, {{"field", ResultFields()}, {"count", rows.size()}, {"files", rows}});
    return result;
}

// The errno tells only whether an index was found for the file. When it was, the answer is 0 even
// if the text stays empty.
int CSdkBackEnd::GetFragmentV3(QVariantMap& data, const qint64& fileId, const QString& pattern) {
    const QSharedPointer<CSearch> search = IndexOfFile(fileId);
    QString text;
    if (search) {
        search->GetSnippetV3(text, fileId, pattern);
    }
    Fill(data, {{"fid", FileIdText(fileId)}, {"pattern", pattern}}, {{"text", text}});
    return search ? 0 : 1;
}

// As in GetFragmentV3, errno 0 may come with an empty list. The limit is echoed as it was passed
// to the index; the mode is not echoed.
int CSdkBackEnd::GetFragmentAllV3(QVariantMap& data, const qint64& fileId, const QString& pattern,
                                  int mode, int limit) {
    const QSharedPointer<CSearch> search = IndexOfFile(fileId);
    QStringList fragments;
    if (search) {
        search->FragmentSearchV3(fragments, fileId, pattern, mode, limit);
    }
    Fill(data, {{"fid", FileIdText(fileId)}, {"pattern", pattern}, {"limit", limit}},
         {{"text", fragments}, {"count", fragments.size()}});
    return search ? 0 : 1;
}
