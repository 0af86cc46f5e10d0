// The document's data and decision flow (see DocFilePrivate.h).
#include "DocFilePrivate.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <exception>

#include "DocFile.h"
#include "ExtractedText.h"
#include "ExtractionConfig.h"
#include "ExtractorProcesses.h"
#include "FileTypeExt.h"
#include "PlainTextReader.h"
#include "RpcClientSxOcr.h"
#include "archive/ArchiveReader.h"
#include "core/AppPath.h"
#include "core/PathDeviceCache.h"
#include "log/Logger.h"
#include "shm/ShareMemMgr.h"
#include "system/RegularFile.h"
#include "system/SpawnedProcess.h"
#include "system/SystemUtil.h"

namespace {

// An absolute member name or one with a ".." component would, once cleaned, name a
// file outside its archive (or another member): such names are kept as written.
bool IsUnsafeMemberPath(const QString& member) {
    // Whole components are compared: "a/../b" is caught, "a..b/c" is not.
    return member.startsWith(QLatin1Char('/')) ||
           member.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// With the container "/d/a.zip", the member "../b.txt" gives "/d/a.zip/../b.txt", so its file id
// differs from that of the real file "/d/b.txt".
QString MemberFilePath(const QString& container, const QString& member) {
    if (IsUnsafeMemberPath(member)) {
        return container + QDir::separator() + member;
    }
    return JoinPath(container, member, false);
}

}  // namespace

// The file path is copied from the local path, so m_qstrLocalPath has to stay declared before
// m_qstrFilePath in the class.
CDocFilePrivate::CDocFilePrivate(const QString& path)
    : m_qstrLocalPath(QDir::toNativeSeparators(path)),
      m_qstrFilePath(m_qstrLocalPath),
      m_qstrDisplayPath(path) {
    SetNames(path);
    const QFileInfo info(path);
    // Signed seconds: times before 1970 stay right, and an unknown time is -1.
    m_nModifyTime = info.exists() ? info.lastModified().toSecsSinceEpoch() : -1;
    m_nSize = info.size();
    SetIds(m_qstrFilePath);
}

CDocFilePrivate::CDocFilePrivate(const QString& path, const QString& suffix, qint64 modifyTime,
                                 qint64 size)
    : m_qstrLocalPath(QDir::toNativeSeparators(path)),
      m_qstrFilePath(m_qstrLocalPath),
      m_qstrDisplayPath(path),
      m_qstrSuffix(suffix.toLower()),
      m_nModifyTime(modifyTime),
      m_nSize(size) {
    // Names from the text alone: the enumerator's files are not looked at again.
    m_qstrFileName = m_qstrFilePath.mid(m_qstrFilePath.lastIndexOf(QDir::separator()) + 1);
    // Cuts at the last point, as completeBaseName does in SetNames: "a.tar.gz" gives "a.tar", and
    // ".profile" gives an empty base name. Both ways must agree, or one file would get two names.
    const int point = m_qstrFileName.lastIndexOf(QLatin1Char('.'));
    m_qstrBaseName = point < 0 ? m_qstrFileName : m_qstrFileName.left(point);
    SetIds(m_qstrFilePath);
}

// Starts out as processed with result 1, so ExtractText returns 1 at once, even if the given text
// is empty, and no reader or OCR is started by it.
CDocFilePrivate::CDocFilePrivate(const QString& path, qint64 modifyTime, qint64 size,
                                 const QString& text, int itemIndex, const QString& displayPath,
                                 const QString& containerPath, int archiveIndex)
    : m_nExtractResult(1),
      m_nItemIndex(itemIndex),
      m_nArchiveIndex(archiveIndex),
      m_qstrLocalPath(QDir::toNativeSeparators(path)),
      m_qstrFilePath(m_qstrLocalPath),
      m_qstrContainerPath(containerPath),
      m_qstrDisplayPath(displayPath.isEmpty() ? path : displayPath),
      m_qstrText(text),
      m_bKnownText(true),
      m_bOcrDone(true),
      m_nModifyTime(modifyTime),
      m_nSize(size),
      m_bProcessed(true) {
    SetNames(path);
    SetIds(m_qstrDisplayPath);
}

CDocFilePrivate::CDocFilePrivate(const QString& localPath, qint64 modifyTime,
                                 const QString& displayPath, const QString& containerPath,
                                 const QString& memberPath, int archiveIndex, bool removeTemp)
    : m_nArchiveIndex(archiveIndex),
      m_qstrLocalPath(localPath),
      m_qstrFilePath(MemberFilePath(containerPath, memberPath)),
      m_qstrContainerPath(containerPath),
      m_qstrDisplayPath(displayPath),
      m_bRemoveTemp(removeTemp),
      m_nModifyTime(modifyTime),
      m_nSize(QFileInfo(localPath).size()) {
    // Suffix and names come from the temporary copy, not from memberPath, so the copy's name
    // decides how the document is classified.
    SetNames(localPath);
    SetIds(m_qstrDisplayPath);
}

// Runs when the last handle goes. Only the current local path is handed over; one replaced by
// SetLocalPath is not.
CDocFilePrivate::~CDocFilePrivate() {
    RemoveTempFile(m_qstrLocalPath, m_bRemoveTemp);
}

void CDocFilePrivate::SetNames(const QString& path) {
    const QFileInfo info(path);
    m_qstrSuffix = info.suffix().toLower();
    m_qstrFileName = info.fileName();
    m_qstrBaseName = info.completeBaseName();
}

// Needs the container path and file path in place, which is why the constructors call it last. An
// empty container path gives container id 0.
void CDocFilePrivate::SetIds(const QString& volumePath) {
    m_qstrVolume = CPathDeviceCache::CachedFileDevice(volumePath);
    m_nContainerId = CDocFile::MakeFileId(m_qstrContainerPath);
    m_nFileId = CDocFile::MakeFileId(m_qstrFilePath);
}

// Built on the first question and then kept, so later changes of path, suffix or size do not reach
// it.
CFileClassifier& CDocFilePrivate::Classifier() {
    if (!m_pClassifier) {
        m_pClassifier = std::make_unique<CFileClassifier>(m_qstrLocalPath, m_qstrSuffix, m_nSize);
    }
    return *m_pClassifier;
}

// The first call tries, in order, OCR for an image, a direct read, then an extractor program.
// Later calls return the stored result, with one exception: a result of 0 with no OCR done yet,
// when the fallback is now allowed. So a PDF that gave 0 with false gets OCR on a later call with
// true, and the call after that returns the stored result.
int CDocFilePrivate::ExtractText(bool pdfOcrFallback) {
    if (m_bProcessed) {
        if (m_nExtractResult != 0 || !pdfOcrFallback || m_bOcrDone) {
            return m_nExtractResult;
        }
    } else {
        // Set before the checks, so a document that fails one of them is not tried again.
        m_bProcessed = true;
        if (!IsReadableRegularFile()) {
            return m_nExtractResult = 0;
        }
        if (IsImage(true)) {
            return m_nExtractResult = qint8(ExtractByOcr());
        }
        if (!NeedsExtractor()) {
            return m_nExtractResult = qint8(IsPlainText() && ReadPlainText() ? 1 : 0);
        }
        m_nExtractResult = qint8(ExtractByHelper());
        if (m_nExtractResult == 1 || !pdfOcrFallback) {
            return m_nExtractResult;
        }
    }
    // Reached after an extractor without success and from the repeated call above; for other types
    // the result stays as it is.
    if (IsPdfExt(m_qstrSuffix)) {
        m_nExtractResult = qint8(ExtractByOcr());
    }
    return m_nExtractResult;
}

int CDocFilePrivate::ExtractByHelper() {
    if (IsImage(true)) {
        return ExtractByOcr();
    }
    const qint64 size = LocalFileSize();
    // A file this small is given to an extractor only if its format is itself text, where few
    // bytes can still hold words.
    if (size <= 0 || (size <= kMaxSkippedBytes && !IsTextLike())) {
        return 0;
    }
    // Declared outside the try block, so text obtained before an exception is still stored below.
    QString text;
    try {
        CShareMemMgr segment;
        if (!segment.CreateUnique(size_t(GetSegmentSize())) || segment.GetAddress() == nullptr) {
            SX_LOG(QStringLiteral("Create shm failed."));
        } else {
            const QString name = QString::fromUtf8(segment.GetName().c_str());
            RunExtractors(name, segment.GetAddress(), int(segment.GetSize()), text);
            // A PDF whose text layer is junk keeps its old text, for OCR to try.
            if (!text.isEmpty() && IsPdfExt(m_qstrSuffix) && IsJunkPdfText(text)) {
                return 0;
            }
        }
    } catch (const std::exception& e) {
        SX_LOG(QStringLiteral("Extraction of %1 failed: %2").arg(m_qstrLocalPath, e.what()));
    }
    m_qstrText = CDocFile::NormalizeText(text);
    return m_qstrText.isEmpty() ? 0 : 1;
}

// Tries the program for the document's type, then a plain read for three suffixes, then a program
// not tried yet. An office "doc" thus goes through office program, plain read and special program
// until one gives text. A type that is neither office nor special ends at the special program.
void CDocFilePrivate::RunExtractors(const QString& segmentName, char* region, int regionSize,
                                    QString& text) {
    if (Classifier().IsOfficeType()) {
        RunOfficeExtractor(segmentName, region, regionSize, text);
    } else if (Classifier().IsSpecialType()) {
        RunSpecialExtractor(segmentName, region, regionSize, text);
    }
    if (!text.isEmpty()) {
        return;
    }
    static const QStringList kPlainRetry = {"doc", "docx", "rtf"};
    if (kPlainRetry.contains(m_qstrSuffix)) {
        QString plain;
        // Accepts a word-processor suffix on what is really plain text. The separate string keeps
        // unreadable content out of the result.
        if (CPlainTextReader(m_qstrLocalPath, m_nSize).ReadPlainText(plain) &&
            CPlainTextReader::IsReadableText(plain, m_nSize)) {
            text = plain;
            return;
        }
    }
    if (!m_bOfficeTried && RunOfficeExtractor(segmentName, region, regionSize, text)) {
        return;
    }
    if (!m_bSpecialTried) {
        RunSpecialExtractor(segmentName, region, regionSize, text);
    }
}

bool CDocFilePrivate::RunOfficeExtractor(const QString& segmentName, char* region, int regionSize,
                                         QString& text) {
    // Set even when the type check below refuses the file, so the fallback in RunExtractors does
    // not come back here.
    m_bOfficeTried = true;
    text.clear();
    if (!Classifier().IsOfficeType()) {
        return false;
    }
    return RunExtractor(OfficeExtractorProgram(), segmentName, region, regionSize, text);
}

bool CDocFilePrivate::RunSpecialExtractor(const QString& segmentName, char* region, int regionSize,
                                          QString& text) {
    m_bSpecialTried = true;
    text.clear();
    return RunExtractor(SpecialExtractorProgram(), segmentName, region, regionSize, text);
}

// Gives the program the segment's name and the local path, waits, and copies the answer out of the
// region. The text is assigned only if the program finished in time; otherwise it stays as the
// callers left it, which is cleared.
bool CDocFilePrivate::RunExtractor(const QString& program, const QString& segmentName, char* region,
                                   int regionSize, QString& text) {
    // A fresh header, so an earlier program's answer is never read for this one.
    const DocSegmentHeader header{0, 1};
    std::memcpy(region, &header, sizeof(header));
    // Spawned, not forked: a fork per document would copy this large process's page
    // tables and cost its threads copy-on-write faults. Its output is dropped.
    CSpawnedProcess process;
    // The spawn returns once the program runs; one that took longer than the start
    // wait counts as not started, as before.
    QElapsedTimer startClock;
    startClock.start();
    const bool started = process.Start(program, {segmentName, m_qstrLocalPath}) &&
                         startClock.elapsed() <= ExtractorStartWaitMs();
    const qint64 pid = started ? process.ProcessId() : 0;
    // Known by PID while it runs, so that a stopping service can end it.
    RegisterExtractorProcess(pid, program);
    if (started && process.WaitForFinished(ExtractorFinishWaitMs())) {
        bool dropped = false;
        text = ReadSegmentAnswer(region, regionSize, &dropped);
        if (dropped) {
            SX_LOG(QStringLiteral("The answer of %1 for %2 is no readable text; dropped.")
                       .arg(QFileInfo(program).fileName(), m_qstrLocalPath));
        }
    }
    // Forgotten once the wait is over, because the system may give the PID of an ended process to
    // another one.
    ForgetExtractorProcess(pid);
    process.Kill();  // a program still running at either deadline
    return !text.isEmpty();
}

int CDocFilePrivate::GetSegmentSize() {
    const qint64 size = LocalFileSize();
    qint64 estimate = 0;
    if (Classifier().IsZipContainer()) {
        try {
            const quint64 total = CArchiveReader(m_qstrLocalPath, ArchiveFormat::Zip).GetSize();
            // Capped while still unsigned, so a huge total cannot turn negative in the conversion.
            estimate = qint64(qMin<quint64>(total, quint64(kMaxSegmentSize)));
        } catch (const std::exception&) {
            // The archive could not be read, so its unpacked size is guessed as twice the packed
            // one.
            estimate = 2 * size;
        }
    }
    // Also taken by an archive whose total is 0. A file of 1,000,000 bytes is estimated at
    // 1,000,000 if plain text, else at 1,500,000.
    if (estimate == 0) {
        estimate = IsPlainText() ? size : size * 3 / 2;
    }
    return int(SegmentSizeForEstimate(estimate));
}

int CDocFilePrivate::ExtractByOcr() {
    // Set before the checks, so a file that is too small or excluded, or a server that cannot be
    // reached, uses up the one OCR attempt of ExtractText.
    m_bOcrDone = true;
    m_qstrText.clear();
    if (LocalFileSize() <= kMaxOcrSkippedBytes || IsOcrExcludedPath(m_qstrLocalPath)) {
        return 0;
    }
    CRpcClientSxOcr client;
    if (!client.Connect(QLatin1String(kOcrServerName), true)) {
        return 0;
    }
    m_qstrText = JoinOcrPages(client.GetTextFromFile(m_qstrLocalPath));
    return m_qstrText.isEmpty() ? 0 : 1;
}

bool CDocFilePrivate::NeedsExtractor() {
    // Known text is tested first, so no classifier is built for a member whose path may not exist
    // on disk.
    return !m_bKnownText && Classifier().NeedsExtractor();
}

bool CDocFilePrivate::IsImage(bool decodeCheck) {
    return !m_bKnownText && Classifier().IsImage(decodeCheck);
}

bool CDocFilePrivate::IsParsable() {
    // Unlike the two checks above, this ignores known text and answers from the classifier alone.
    return Classifier().IsParsable();
}

bool CDocFilePrivate::IsPlainText() {
    return Classifier().IsPlainText();
}

bool CDocFilePrivate::ReadPlainText() {
    // Reads straight into the stored text, without the NormalizeText step that ExtractByHelper
    // applies.
    return CPlainTextReader(m_qstrLocalPath, m_nSize).ReadPlainText(m_qstrText);
}

bool CDocFilePrivate::IsTextLike() const {
    return IsHtmlExt(m_qstrSuffix) || IsMhtExt(m_qstrSuffix) ||
           m_qstrSuffix == QLatin1String("eml") || m_qstrSuffix == QLatin1String("rtf");
}

bool CDocFilePrivate::IsReadableRegularFile() const {
    if (OpenRegularFile(m_qstrLocalPath).Get() >= 0) {
        return true;
    }
    // Tested right after the failed open, before another call can overwrite errno. Other failures,
    // such as a missing file, are not logged.
    if (errno == kNotRegularFileErrno) {
        SX_LOG(QStringLiteral("%1 is not a regular file: skipped.").arg(m_qstrLocalPath));
    }
    return false;
}

// Asks the disk on each call, while m_nSize keeps the size given at construction. A missing file
// counts as 0 bytes, which the callers' lower limits turn away.
qint64 CDocFilePrivate::LocalFileSize() const {
    return QFileInfo(m_qstrLocalPath).size();
}
