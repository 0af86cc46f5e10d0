// The data and the decision flow behind one CDocFile: identity fields set by the
// four constructors, the cached classification (CFileClassifier), and how the text
// is obtained: OCR for images, a direct read for plain text, otherwise the extractor
// programs through a shared-memory segment (ExtractByHelper), and OCR of a PDF that
// gave no text. The flow runs once per document; later calls return its result.
//
// Extraction order: office types go to the office extractor, special types to the
// special-format extractor, then the fall-backs (a plain-text read of doc, docx and
// rtf, the office extractor when not tried, the special-format extractor when not
// tried). Each program runs at most once per document, under the waits of
// ExtractionConfig.h; only what it wrote into the segment counts.
//
// Used by one thread at a time (the one handling the document); blocks it while a
// program or the OCR helper works.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <memory>

#include "FileClassifier.h"

class CDocFilePrivate {
public:
    // Files of at most this many bytes hold no document worth a program, unless
    // they are text-like (web pages, mail, RTF), which can be tiny.
    static constexpr qint64 kMaxSkippedBytes = 63;
    // OCR is not tried on files of at most this many bytes.
    static constexpr qint64 kMaxOcrSkippedBytes = 12287;

    explicit CDocFilePrivate(const QString& path);
    CDocFilePrivate(const QString& path, const QString& suffix, qint64 modifyTime, qint64 size);
    CDocFilePrivate(const QString& path, qint64 modifyTime, qint64 size, const QString& text,
                    int itemIndex, const QString& displayPath, const QString& containerPath,
                    int archiveIndex);
    CDocFilePrivate(const QString& localPath, qint64 modifyTime, const QString& displayPath,
                    const QString& containerPath, const QString& memberPath, int archiveIndex,
                    bool removeTemp);
    ~CDocFilePrivate();
    CDocFilePrivate(const CDocFilePrivate&) = delete;
    CDocFilePrivate& operator=(const CDocFilePrivate&) = delete;

    int ExtractText(bool pdfOcrFallback);
    int ExtractByHelper();
    int ExtractByOcr();
    bool RunOfficeExtractor(const QString& segmentName, char* region, int regionSize,
                            QString& text);
    bool RunSpecialExtractor(const QString& segmentName, char* region, int regionSize,
                             QString& text);
    // The segment size for this document's answer (ShareMemMgr.h): from an estimate of
    // the text's bytes, rounded up to whole pages, at most kMaxSegmentSize.
    int GetSegmentSize();

    bool NeedsExtractor();
    bool IsImage(bool decodeCheck);
    bool IsParsable();
    bool IsPlainText();
    bool ReadPlainText();

    // Identity, as CDocFile hands it out.
    qint8 m_nExtractResult = 0;
    int m_nItemIndex = 0;
    int m_nArchiveIndex = 0;
    qint64 m_nFileId = 0;
    qint64 m_nContainerId = 0;
    QString m_qstrVolume;
    QString m_qstrLocalPath;
    QString m_qstrFilePath;
    QString m_qstrContainerPath;
    QString m_qstrDisplayPath;
    QString m_qstrText;
    QVariantMap m_mapSubItems;
    QString m_qstrSuffix;
    QString m_qstrFileName;
    QString m_qstrBaseName;
    bool m_bRemoveTemp = false;
    bool m_bKnownText = false;  // made with its text: no extractor, not an image
    bool m_bOcrDone = false;
    qint64 m_nModifyTime = 0;
    qint64 m_nSize = 0;
    bool m_bProcessed = false;
    bool m_bOfficeTried = false;
    bool m_bSpecialTried = false;

private:
    CFileClassifier& Classifier();
    void SetNames(const QString& path);
    void SetIds(const QString& volumePath);
    // Runs the extractors of the order above into text, over one created segment.
    void RunExtractors(const QString& segmentName, char* region, int regionSize, QString& text);
    bool RunExtractor(const QString& program, const QString& segmentName, char* region,
                      int regionSize, QString& text);
    // Web pages, mail and RTF: read whatever their size.
    bool IsTextLike() const;
    qint64 LocalFileSize() const;
    // False (logged when it is no regular file) when the local file cannot be
    // opened as a regular file: a FIFO, device or socket put in a document's
    // place is skipped before any reader or extractor sees it.
    bool IsReadableRegularFile() const;

    std::unique_ptr<CFileClassifier> m_pClassifier;
};
