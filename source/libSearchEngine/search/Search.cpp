// The volume handle: forwards to CSearchPrivate; Init warms up the segmenters.
#include "search/Search.h"

#include <QLocale>

#include "search/SearchPrivate.h"
#include "segment/Icu.h"
#include "segment/JieBa.h"

// Builds the private object, which starts its trash timer at once but leaves the database closed.
// Until Load succeeds, Search reports 0 rows and the end without starting a thread.
CSearch::CSearch(const QString& drive, const QString& indexDir, ISearchCallBack* callback)
    : m_private(new CSearchPrivate(drive, indexDir, callback)) {}

// Drops one reference. If it is the last, the private object stops its searches and may wait up to
// 30 s for each thread still running.
CSearch::~CSearch() = default;

// The two sections may run in parallel, and the block's closing barrier holds the return until
// both have ended.
bool CSearch::Init() {
#pragma omp parallel sections
    {
#pragma omp section
        { CSingleton<CIcu>::Instance(); }
#pragma omp section
        {
            // Chinese users get the segmenter at once; others when first needed.
            if (QLocale::system().name().startsWith(QLatin1String("zh"))) {
                // A locale name such as "zh_CN" gets here; "en_US" does not.
                CSingleton<CJieBa>::Instance();
            }
        }
    }
    return true;
}

bool CSearch::Load() {
    // While a merge lease holds or the file is missing, this fails before any OnIndexStatus call.
    return m_private->Load();
}

bool CSearch::Flush() {
    // Waits for the database mutex. If reopening throws, the connection stays closed and searches
    // report 0 rows.
    return m_private->Flush();
}

void CSearch::Close() {
    m_private->Close();
}

QString CSearch::GetIndexFile() const {
    return m_private->indexFile;
}

QString CSearch::GetDrive() const {
    return m_private->drive;
}

void CSearch::Search(const QString& pattern, const QString& folders, const QString& names,
                     const QString& exts, int searchType, bool invert, ISearchCallBack* callback) {
    // When the index is not searchable, the callback is called on this thread, before the call
    // returns.
    m_private->Search(pattern, folders, names, exts, searchType, invert, callback);
}

void CSearch::Cancel(qint64 searchId) {
    // An id that is not registered, or was cancelled before, changes nothing.
    m_private->Cancel(searchId);
}

void CSearch::CancelAll() {
    m_private->CancelAll();
}

bool CSearch::TryMergeIdx() {
    // Refused while a stopped thread is still ending or the database mutex is taken, so the caller
    // has to ask again.
    return m_private->TryMergeIdx();
}

bool CSearch::FinishMergeIdx() {
    // The result is true even when the reopening failed.
    return m_private->FinishMergeIdx();
}

bool CSearch::GetFilePath(const qint64& fileId, QString& path, bool reload, bool full) {
    return m_private->fileRecords.GetFilePath(fileId, path, reload, full);
}

bool CSearch::GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                           bool reload, bool full) {
    return m_private->fileRecords.GetContainer(fileId, containerId, containerPath, reload, full);
}

bool CSearch::GetFileSize(const qint64& fileId, qint64& size, bool reload) {
    return m_private->fileRecords.GetFileSize(fileId, size, reload);
}

bool CSearch::GetModifyTime(const qint64& fileId, qint64& time, bool reload) {
    return m_private->fileRecords.GetModifyTime(fileId, time, reload);
}

bool CSearch::GetArchiveIndex(const qint64& fileId, int& index) {
    return m_private->fileRecords.GetArchiveIndex(fileId, index);
}

int CSearch::GetIndexVersion() {
    return m_private->GetIndexVersion();
}

bool CSearch::GetFileText(const qint64& fileId, QString& text) {
    // The false drops the first line, so positions in this text do not fit GetHitOffsets, which
    // needs the whole stored content.
    return m_private->GetFileText(fileId, text, false);
}

bool CSearch::GetSnippet(const qint64& fileId, const QString& pattern, int searchType,
                         QString& snippet) {
    return m_private->GetSnippet(fileId, pattern, searchType, snippet);
}

int CSearch::GetSearchResultCountV3(const QString& pattern, const QString& filterDir,
                                    const QString& filterExt, const qint64& lastModifyBegin,
                                    const qint64& lastModifyEnd, int* status) {
    // Events served during the wait can call back into this handle, so the caller must keep it
    // alive until the return.
    return m_private->GetSearchResultCountV3(pattern, filterDir, filterExt, lastModifyBegin,
                                             lastModifyEnd, status);
}

int CSearch::GetSearchResultV3(QVariantList& rows, const QString& pattern, const QString& filterDir,
                               const QString& filterExt, const int& limit, const int& offset,
                               const int& order, const qint64& lastModifyBegin,
                               const qint64& lastModifyEnd, int* status) {
    // Rows are appended to what the list already holds, and the returned 0 is no row count.
    return m_private->GetSearchResultV3(rows, pattern, filterDir, filterExt, limit, offset, order,
                                        lastModifyBegin, lastModifyEnd, status);
}

void CSearch::GetSnippetV3(QString& snippet, const qint64& fileId, const QString& pattern,
                           int* status) {
    m_private->GetSnippetV3(snippet, fileId, pattern, status);
}

void CSearch::FragmentSearchV3(QStringList& fragments, const qint64& fileId, const QString& pattern,
                               int mode, int maxCount, int* status) {
    m_private->FragmentSearchV3(fragments, fileId, pattern, mode, maxCount, status);
}
