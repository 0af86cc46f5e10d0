// The document handle: forwards every operation to its shared private object.
#include "DocFile.h"

#include <xxhash.h>
#include <QRegularExpression>

#include "DocFilePrivate.h"
#include "shm/ShareMemMgr.h"

// Passes the calls on a document handle to the private object that its copies share, so text
// extracted through one copy shows in the others. Each constructor picks the private one that fits
// what the caller already knows: a path, the enumerator's data, a known text or a temporary copy.
// Getters that return references point into the shared object and are valid only while some handle
// keeps it alive.
CDocFile::CDocFile(const QString& path) : d(new CDocFilePrivate(path)) {}

CDocFile::CDocFile(const QString& path, const QString& suffix, const qint64& modifyTime,
                   const qint64& size)
    : d(new CDocFilePrivate(path, suffix, modifyTime, size)) {}

CDocFile::CDocFile(const QString& path, const qint64& modifyTime, const qint64& size,
                   const QString& text, const int& itemIndex, const QString& displayPath,
                   const QString& containerPath, int archiveIndex)
    : d(new CDocFilePrivate(path, modifyTime, size, text, itemIndex, displayPath, containerPath,
                            archiveIndex)) {}

CDocFile::CDocFile(const QString& localPath, const qint64& modifyTime, const QString& displayPath,
                   const QString& containerPath, const QString& memberPath, int archiveIndex,
                   bool /*extractedFlag*/, bool removeTemp)
    : d(new CDocFilePrivate(localPath, modifyTime, displayPath, containerPath, memberPath,
                            archiveIndex, removeTemp)) {}

CDocFile::CDocFile(const Fields& fields)
    : d(new CDocFilePrivate(fields.path, fields.modifyTime, fields.size, fields.text, 0, QString(),
                            QString(), fields.archiveIndex)) {
    // The private constructor hashed an empty container path to 0, so the given number has to be
    // set after it.
    d->m_nContainerId = fields.containerId;
}

CDocFile::~CDocFile() = default;

// Call this before the first type check or extraction: the classifier is built once, from the
// local path it finds then. The size and ids stay as they were.
void CDocFile::SetLocalPath(const QString& localPath, bool removeTemp) {
    d->m_qstrLocalPath = localPath;
    d->m_bRemoveTemp = removeTemp;
}

bool CDocFile::Initialize() {
    CShareMemMgr::RemoveStaleSegments();
    return true;
}

int CDocFile::ExtractText(bool pdfOcrFallback) {
    return d->ExtractText(pdfOcrFallback);
}

int CDocFile::ExtractTextByOcr() {
    // The old text is cleared first, so a failed attempt leaves GetText empty even after a
    // successful ExtractText.
    return d->ExtractByOcr();
}

bool CDocFile::NeedsExtractor() {
    return d->NeedsExtractor();
}

bool CDocFile::IsImage(bool decodeCheck) {
    return d->IsImage(decodeCheck);
}

bool CDocFile::IsParsable() {
    return d->IsParsable();
}

bool CDocFile::IsOcrDone() const {
    return d->m_bOcrDone;
}

const QString& CDocFile::GetText() const {
    return d->m_qstrText;
}

const qint64& CDocFile::GetModifyTime() const {
    return d->m_nModifyTime;
}

const QString& CDocFile::GetSuffix() const {
    return d->m_qstrSuffix;
}

const QString& CDocFile::GetBaseName() const {
    return d->m_qstrBaseName;
}

const qint64& CDocFile::GetFileId() const {
    return d->m_nFileId;
}

const qint64& CDocFile::GetContainerId() const {
    return d->m_nContainerId;
}

const QString& CDocFile::GetFilePath() const {
    return d->m_qstrFilePath;
}

const QString& CDocFile::GetVolumeRoot() const {
    return d->m_qstrVolume;
}

const QString& CDocFile::GetLocalPath() const {
    return d->m_qstrLocalPath;
}

const QString& CDocFile::GetDisplayPath() const {
    return d->m_qstrDisplayPath;
}

int CDocFile::GetArchiveIndex() const {
    return d->m_nArchiveIndex;
}

int CDocFile::GetTextSizeEstimate() const {
    // Widened before multiplying: 1,000,000,000 units times 3 would overflow an int, while the
    // final 1,500,000,000 fits. 5 units give 7.
    return int(qint64(d->m_qstrText.size()) * 3 / 2);
}

qint64 CDocFile::GetSize() const {
    return d->m_nSize;
}

QVariantMap& CDocFile::GetSubItems() {
    // A writable reference: changes made through it are seen by all copies of the handle.
    return d->m_mapSubItems;
}

qint64 CDocFile::MakeFileId(const QString& path) {
    // Hashing zero bytes would not give 0, the id that stands for "no container".
    if (path.isEmpty()) {
        return 0;
    }
    const QByteArray utf8 = path.toUtf8();
    // The unsigned hash is reinterpreted as signed, so ids from 2^63 upwards come out negative.
    return static_cast<qint64>(
        XXH3_64bits_withSeed(utf8.constData(), static_cast<size_t>(utf8.size()), 0));
}

QString CDocFile::NormalizeText(const QString& text) {
    static const QRegularExpression kManyLineFeeds(QStringLiteral("\n{3,}"));
    QString normalized = text;
    // Most texts hold no such run: a plain search finds that for far less than the
    // expression's scan.
    if (normalized.contains(QLatin1String("\n\n\n"))) {
        // Four line feeds between two words become two. A space between line feeds breaks the run,
        // so such lines stay.
        normalized.replace(kManyLineFeeds, QStringLiteral("\n\n"));
    }
    return std::move(normalized).trimmed();
}
