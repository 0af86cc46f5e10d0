// The volume handle: forwards to CSearchPrivate; Init warms up the segmenters.
#include "search/Search.h"

#include <QLocale>

#include "search/SearchPrivate.h"
#include "segment/Icu.h"
#include "segment/JieBa.h"

CSearch::CSearch(const QString& drive, const QString& indexDir, ISearchCallBack* callback)
    : m_private(new CSearchPrivate(drive, indexDir, callback)) {}

CSearch::~CSearch() = default;

bool CSearch::Init() {
#pragma omp parallel sections
    {
#pragma omp section
        { CSingleton<CIcu>::Instance(); }
#pragma omp section
        {
            // Chinese users get the segmenter at once; others when first needed.
            if (QLocale::system().name().startsWith(QLatin1String("zh"))) {
                CSingleton<CJieBa>::Instance();
            }
        }
    }
    return true;
}

bool CSearch::Load() {
    return m_private->Load();
}

bool CSearch::Flush() {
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
    m_private->Search(pattern, folders, names, exts, searchType, invert, callback);
}

void CSearch::Cancel(qint64 searchId) {
    m_private->Cancel(searchId);
}

void CSearch::CancelAll() {
    m_private->CancelAll();
}

bool CSearch::TryMergeIdx() {
    return m_private->TryMergeIdx();
}

bool CSearch::FinishMergeIdx() {
    return m_private->FinishMergeIdx();
}
