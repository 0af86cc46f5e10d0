// The one object through which the rest of the system asks for the plain text of a
// file on disk or of an archive member: its identity (file id, container id, paths,
// suffix, size, modification time) and, once ExtractText has run, its text. Images
// go to OCR, plain-text files are read directly, other documents go to an extractor
// program, and a PDF without text may go to OCR afterwards (CDocFilePrivate).
//
// The file id is the XXH3 64-bit hash (seed 0) of the file path's UTF-8 bytes (0 for
// an empty path); the container id the same hash of the archive's path. A plain
// file's file path is its native path, so every program gives a file the same id.
//
// Copies of a handle share one private object, destroyed with the last handle. A
// document is used by one thread at a time; documents of different threads may be
// extracted at once. Nothing here throws: a failure ends as result 0, empty text.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <boost/shared_ptr.hpp>

class CDocFilePrivate;

class CDocFile {
public:
    // A document whose text is already known and whose container id is given as a
    // number (index writer tests, benchmarks): made as an archive member with text.
    struct Fields {
        QString path;
        QString text;
        qint64 modifyTime = 0;   // seconds since the epoch
        qint64 size = 0;         // bytes
        qint64 containerId = 0;  // file id of the archive holding it; 0 on disk
        int archiveIndex = 0;    // index inside the archive; 0 on disk
    };

    // A file on disk; reads its size and modification time.
    explicit CDocFile(const QString& path);
    // A file met by the enumerator, with the enumerator's suffix, time and size.
    CDocFile(const QString& path, const QString& suffix, const qint64& modifyTime,
             const qint64& size);
    // An archive member read in memory whose text is known: already processed.
    CDocFile(const QString& path, const qint64& modifyTime, const qint64& size, const QString& text,
             const int& itemIndex, const QString& displayPath, const QString& containerPath,
             int archiveIndex);
    // An archive member written to the temporary file localPath; with removeTemp the
    // copy is deleted with the document when it lies in the data root's temp folder.
    // extractedFlag belongs to the indexing pipeline's call and is not read.
    CDocFile(const QString& localPath, const qint64& modifyTime, const QString& displayPath,
             const QString& containerPath, const QString& memberPath, int archiveIndex,
             bool extractedFlag, bool removeTemp);
    explicit CDocFile(const Fields& fields);
    ~CDocFile();

    // Reads the document's bytes from localPath from now on, its path staying the
    // same (a link to a file whose name Qt cannot encode back to its bytes). With
    // removeTemp, localPath is deleted with the document when it lies in the data
    // root's temp folder.
    void SetLocalPath(const QString& localPath, bool removeTemp);

    // Start-up hook, called once before the first document: removes extraction
    // segments that crashed programs of this user left behind. Always true.
    static bool Initialize();

    // Obtains the text once per document; 1 when the document has text, else 0. A PDF
    // that gave nothing gets one OCR attempt when pdfOcrFallback allows it.
    int ExtractText(bool pdfOcrFallback);
    // OCR of the whole file whatever was done before; 1 when text was obtained. The
    // stored result of ExtractText is not changed.
    int ExtractTextByOcr();
    bool NeedsExtractor();
    bool IsImage(bool decodeCheck);
    bool IsParsable();
    bool IsOcrDone() const;

    const QString& GetText() const;
    const qint64& GetModifyTime() const;
    const QString& GetSuffix() const;
    const QString& GetBaseName() const;
    const qint64& GetFileId() const;
    const qint64& GetContainerId() const;
    const QString& GetFilePath() const;
    // The device name of the volume holding the document.
    const QString& GetVolumeRoot() const;
    const QString& GetLocalPath() const;
    const QString& GetDisplayPath() const;
    int GetArchiveIndex() const;
    // The text's length in UTF-16 code units times 1.5, truncated.
    int GetTextSizeEstimate() const;
    qint64 GetSize() const;
    QVariantMap& GetSubItems();

    // XXH3-64 (seed 0) of the path's UTF-8 bytes as a signed number; 0 for "".
    static qint64 MakeFileId(const QString& path);
    // Runs of three or more line feeds become one blank line; trimmed.
    static QString NormalizeText(const QString& text);

private:
    boost::shared_ptr<CDocFilePrivate> d;
};
