// The index facade: every operation forwards to the writer (see Index.h).
#include "store/Index.h"

#include "segment/Icu.h"
#include "store/IndexPrivate.h"

// Gives callers one volume's index while keeping the writer's class out of the header. The
// constructor creates the CIndexPrivate, and the instance methods pass their arguments to it and
// its result back unchanged, adding no check, lock or retry. InitToken stands apart: it is static
// and touches no index.
CIndex::CIndex(const QString& drive, const QString& indexDir, IIndexCallBack* callback)
    : m_private(new CIndexPrivate(drive, indexDir, callback)) {}

// QSharedPointer recorded how to delete the writer when the constructor ran, where CIndexPrivate
// is a complete type.
CIndex::~CIndex() = default;

bool CIndex::InitToken() {
    // ICU must get the program's data before the tokenizers first use it.
    CSingleton<CIcu>::Instance();
    return true;
}

QString CIndex::GetDrive() const {
    return m_private->GetDrive();
}

bool CIndex::Open() {
    return m_private->Open();
}

bool CIndex::IsPopulated() {
    return m_private->IsPopulated();
}

bool CIndex::LoadFileStats(QHash<qint64, IndexFileStat>& stats) {
    return m_private->LoadFileStats(stats);
}

bool CIndex::LoadPaths(QHash<qint64, QString>& paths) {
    return m_private->LoadPaths(paths);
}

bool CIndex::LoadParents(QHash<qint64, qint64>& parents) {
    return m_private->LoadParents(parents);
}

bool CIndex::LoadRemovedIds(QSet<qint64>& ids) {
    return m_private->LoadRemovedIds(ids);
}

bool CIndex::LoadFileIds(QVector<qint64>& ids) {
    return m_private->LoadFileIds(ids);
}

bool CIndex::AddFile(const boost::shared_ptr<CDocFile>& doc, bool wait) {
    return m_private->AddFile(doc, wait);
}

bool CIndex::UpdateFile(const boost::shared_ptr<CDocFile>& doc, bool wait) {
    return m_private->UpdateFile(doc, wait);
}

bool CIndex::ReturnFile(const qint64& fileId, bool wait) {
    return m_private->ReturnFile(fileId, wait);
}

bool CIndex::RemoveFile(const qint64& fileId, bool wait) {
    return m_private->RemoveFile(fileId, wait);
}

bool CIndex::RemoveFileType(const QString& ext) {
    return m_private->RemoveFileType(ext);
}

bool CIndex::DeleteFile(const qint64& fileId, bool wait) {
    return m_private->DeleteFile(fileId, wait);
}

// Takes both paths rather than an id: file ids are hashes of the path, so a renamed file gets a
// different id.
bool CIndex::RenameFile(const QString& oldPath, const QString& newPath, bool wait) {
    return m_private->RenameFile(oldPath, newPath, wait);
}

// Returns nothing, so a caller cannot tell from here whether the commit took place.
void CIndex::Flush() {
    m_private->Flush();
}

void CIndex::FlushAndSync() {
    m_private->FlushAndSync();
}
