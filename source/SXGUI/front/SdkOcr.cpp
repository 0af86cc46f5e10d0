// The programming interface's OCR method (see SdkOcr.h).
#include "SdkOcr.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <exception>

#include "DocFile.h"
#include "SdkRequest.h"
#include "log/Logger.h"

namespace {

// A regular file, the link-free path of path; empty when there is none.
QString CanonicalRegularFile(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not exist resolves to an empty text, so stat sees only resolved names. The
    // type is checked before anything opens the file, because opening a FIFO could block the
    // thread.
    struct stat info {};
    if (canonical.isEmpty() || ::stat(QFile::encodeName(canonical).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return QString();
    }
    return canonical;
}

// The document reader's text of the file; empty when it has none or fails.
QString ReadImageText(const QString& canonical) {
    // No exception leaves this function: a failed reading gives the same empty text as a picture
    // without words, and the caller turns both into errno 1.
    try {
        CDocFile document(QDir::toNativeSeparators(canonical));
        document.ExtractText(true);
        return document.GetText().simplified();
    } catch (const std::exception& error) {
        SX_LOG(
            QStringLiteral("OCR of %1 failed: %2").arg(canonical, QString::fromUtf8(error.what())));
    } catch (...) {
        SX_LOG(QStringLiteral("OCR of %1 failed").arg(canonical));
    }
    return QString();
}

}  // namespace

bool IsOcrImageSuffix(const QString& suffix) {
    static const QSet<QString> kSuffixes = {"bmp", "dib",  "jpeg", "jpg", "jpe", "jp2",
                                            "png", "webp", "pgm",  "pxm", "pnm", "sr",
                                            "ras", "tiff", "tif",  "exr", "hdr", "pic"};
    // The match is case-sensitive, so callers lower-case the suffix first; "JPG" as it stands
    // would be refused.
    return kSuffixes.contains(suffix);
}

int RecogniseImageText(QVariantMap& data, const QVariantMap& input) {
    const QString file = SdkText(input, "file");
    // Inserted first so that each early return leaves a complete reply; the later insert under the
    // same key replaces it.
    data.insert("output", QVariantMap{{"text", QString()}});
    if (!IsOcrImageSuffix(QFileInfo(file).suffix().toLower())) {
        data.insert("input", input);
        return 1;
    }
    data.insert("input", QVariantMap{{"file", file}});
    const QString canonical = CanonicalRegularFile(file);
    // The resolved name is tested again: a link "a.png" to "notes.txt" passes the first test and
    // stops here.
    if (canonical.isEmpty() || !IsOcrImageSuffix(QFileInfo(canonical).suffix().toLower())) {
        return 1;
    }
    const QString text = ReadImageText(canonical);
    data.insert("output", QVariantMap{{"text", text}});
    return text.isEmpty() ? 1 : 0;
}
