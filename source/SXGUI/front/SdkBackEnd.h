// The search manager's back ends of the HTTP programming interface: count the
// documents that match a query under a folder, return a page of them, return the
// fragment of one document and all fragments of one document. Each call is served
// by exactly one drive index: the one of the volume that holds filterDir, or that
// holds the file (its full path from the file-path look-up). Each writes the echo
// of its arguments under "input" and its results under "output" of the reply's
// data map and returns the reply's errno: 0 when an index served the call, 1 when
// none did (a folder on a volume without a loaded index, a file id no loaded index
// knows).
//
// Reply data written (keys are the wire's):
//   SearchV3          input  pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd
//                     output count
//   GetResultV3       input  pattern, filterDir, filterExt, limit, offset, order,
//                            lastModifyBegin, lastModifyEnd
//                     output field ("fid","lastModify","size","file"), count, files
//   GetFragmentV3     input  fid (unsigned decimal text), pattern
//                     output text
//   GetFragmentAllV3  input  fid, pattern, limit
//                     output text (list of fragments), count
//
// Threads: any, several at once. The drive indexes are read through copies of
// CDriveIndexMap; the file-path look-up must be callable from any thread. The
// engine's work runs on its own threads while the calling thread waits for it in
// a nested event loop (CSearch's V3 operations), so callers that must not nest
// (the user-interface thread) call in from a worker thread.
#pragma once

#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class CDriveIndexMap;
class CSearch;

class CSdkBackEnd {
public:
    // The full path of a file of a local drive index (CSearchMgr::GetFilePath with
    // the full-path flag and no library); false when no loaded index knows it.
    using FilePathLookup = std::function<bool(const qint64& fileId, QString& path)>;

    CSdkBackEnd(const CDriveIndexMap& indexes, FilePathLookup filePath);

    // A look-up that asks every index of the map (the search manager's local
    // look-up without its caches): the first that knows the id gives its path.
    static FilePathLookup LookupInIndexes(const CDriveIndexMap& indexes);

    // The names of the columns of every result row, always the same four.
    static const QStringList& ResultFields();

    int SearchV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                 const QString& filterExt, const qint64& lastModifyBegin,
                 const qint64& lastModifyEnd);
    int GetResultV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                    const QString& filterExt, const int& limit, const int& offset, const int& order,
                    const qint64& lastModifyBegin, const qint64& lastModifyEnd);
    int GetFragmentV3(QVariantMap& data, const qint64& fileId, const QString& pattern);
    int GetFragmentAllV3(QVariantMap& data, const qint64& fileId, const QString& pattern, int mode,
                         int limit);

private:
    // The index of the volume that holds path; null when none is loaded (also for
    // a text that is not an absolute path).
    QSharedPointer<CSearch> IndexOfPath(const QString& path) const;
    // The index that knows the file; null when none does.
    QSharedPointer<CSearch> IndexOfFile(const qint64& fileId) const;

    const CDriveIndexMap& m_indexes;
    FilePathLookup m_filePath;
};
