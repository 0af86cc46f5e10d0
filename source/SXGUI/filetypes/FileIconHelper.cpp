// File icons and type names (see FileIconHelper.h).
#include "filetypes/FileIconHelper.h"

#include <QDir>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <functional>

#include "FileTypeExt.h"
#include "core/AppPath.h"

namespace {

// Answers a path or a bare extension from one of two caches, one for icons and one for type names,
// both kept in a single shared helper. CacheKey reduces the file to its kind, and Cached returns
// the stored value or runs the matching compute function. Bare extensions are first turned into an
// invented path by ExtFileInfo, so they take the same route and share entries with real files.
constexpr int kIconSize = 24;
const char kMimeIcons[] = ":/icons/Resources/mime/";

QString CacheKey(const QFileInfo& info) {
    if (info.isDir()) {
        return QStringLiteral("/");
    }
    // "a.docx" and "B.DOCX" both give "DOCX" and so share one entry.
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("*") : suffix.toUpper();
}

QMimeType MimeTypeByName(const QFileInfo& info) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon ResourceIcon(const QString& name) {
    const QString path = kMimeIcons + name + ".svg";
    // A missing resource gives a null icon, which callers test to move on to their next choice.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// The platform's or the theme's icon redrawn once at 24 x 24.
QIcon Normalised(const QIcon& icon) {
    // The icon may offer less than was asked for: a 16 x 16 drawing is enlarged to 24 x 24, a 16 x
    // 8 one to 24 x 12.
    const QSize actual = icon.actualSize(QSize(kIconSize, kIconSize));
    const QPixmap drawn = icon.pixmap(actual, QIcon::Normal, QIcon::Off);
    return QIcon(drawn.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Rows 1 to 10 of the program's own icons, tried in order on the key.
QIcon KindIcon(const QString& key, const QString& mimeIconName) {
    struct Row {
        bool (*test)(const QString&);
        const char* icon;
    };
    static const Row rows[] = {
        {IsWordExt, "application-vnd.ms-word"},
        {IsSheetExt, "application-vnd.ms-excel"},
        {IsSlideExt, "application-vnd.ms-powerpoint"},
        {IsPdfExt, "application-pdf"},
        {IsImageSuffix, "image"},
    };
    for (const Row& row : rows) {
        if (row.test(key)) {
            return ResourceIcon(row.icon);
        }
    }
    if (IsArchiveExt(key)) {
        // An archive type's own icon goes before the general archive icon.
        const QIcon own = ResourceIcon(mimeIconName);
        return own.isNull() ? ResourceIcon("application-x-archive") : own;
    }
    if (IsHtmlExt(key.toLower()) || IsMhtExt(key.toLower())) {
        return ResourceIcon("text-html");
    }
    if (IsEbookExt(key)) {
        return ResourceIcon("application-epub+zip");
    }
    if (IsMindMapExt(key)) {
        return ResourceIcon("text-xhtml+xml");
    }
    // This may be null; ComputeIcon then turns to LastIcon.
    return ResourceIcon(mimeIconName);
}

QIcon LastIcon(const QString& key) {
    if (IsCodeExt(key)) {
        return ResourceIcon("text-x-c");
    }
    return ResourceIcon(IsTextExt(key) ? "text-richtext" : "text-enriched");
}

QIcon ComputeIcon(const QFileInfo& info, const QString& key) {
    static const QFileIconProvider provider;
    QIcon icon = provider.icon(info);
    const QMimeType type = MimeTypeByName(info);
    // The theme is asked only when the platform gave nothing, and the program's own icons only
    // when both failed. Those are returned as they are, without redrawing.
    if (icon.isNull() && type.isValid()) {
        icon = QIcon::fromTheme(type.iconName(), QIcon());
    }
    if (!icon.isNull()) {
        return Normalised(icon);
    }
    icon = KindIcon(key, type.isValid() ? type.iconName().toLower() : QString());
    return icon.isNull() ? LastIcon(key) : icon;
}

QString ComputeTypeName(const QFileInfo& info) {
    // A folder's name says nothing about its type, and it has a key of its own.
    const QMimeType type =
        info.isDir() ? QMimeDatabase().mimeTypeForName("inode/directory") : MimeTypeByName(info);
    return type.isValid() ? type.comment() : info.suffix();
}

// Looks key up under the read lock; on a miss computes with no lock held and
// stores under the write lock unless another thread stored first.
template <class T>
const T& Cached(QReadWriteLock& lock, QHash<QString, T>& cache, const QString& key,
                const std::function<T()>& compute) {
    {
        QReadLocker reading(&lock);
        const auto found = cache.constFind(key);
        if (found != cache.constEnd()) {
            return found.value();
        }
    }
    T value = compute();
    QWriteLocker writing(&lock);
    // The second lookup is needed because no lock was held while computing. If two threads both
    // miss "PDF", the later one finds the earlier one's value, returns that and drops its own.
    auto found = cache.find(key);
    if (found == cache.end()) {
        found = cache.insert(key, value);
    }
    return found.value();
}

CFileIconHelper* Helper() {
    // The helper is never deleted, so its cached values outlive every caller's use of the
    // references.
    static CFileIconHelper* const helper = new CFileIconHelper();
    return helper;
}

// A name that carries ext as its suffix and names no existing file.
bool ExtFileInfo(const QString& ext, QFileInfo& info) {
    // A separator would split the invented name, and the suffix would be taken from the last part
    // alone.
    if (ext.contains('/') || ext.contains('\\')) {
        return false;
    }
    // For ".docx" this gives a name such as "Qt123.docx" in the temporary folder, whose suffix is
    // "docx".
    info = QFileInfo(QDir::tempPath() + "/Qt" +
                     QString::number(QRandomGenerator::global()->generate()) + ext);
    return true;
}

}  // namespace

CFileIconHelper::CFileIconHelper(QObject* parent) : QObject(parent) {}

const QIcon& CFileIconHelper::GetIcon(const QFileInfo& info) {
    const QString key = CacheKey(info);
    // Capturing by reference works because Cached runs the function before it returns.
    return Cached<QIcon>(m_iconLock, m_icons, key, [&] { return ComputeIcon(info, key); });
}

const QString& CFileIconHelper::GetTypeName(const QFileInfo& info) {
    return Cached<QString>(m_typeNameLock, m_typeNames, CacheKey(info),
                           [&] { return ComputeTypeName(info); });
}

const QIcon& GetFileIcon(const QString& path) {
    return Helper()->GetIcon(QFileInfo(path));
}

const QString& GetFileTypeName(const QString& path) {
    return Helper()->GetTypeName(QFileInfo(path));
}

QIcon GetExtIcon(const QString& ext) {
    QFileInfo info;
    if (!ExtFileInfo(ext, info)) {
        static const QFileIconProvider provider;
        // This icon bypasses the cache and is not redrawn at 24 x 24.
        return provider.icon(QFileIconProvider::File);
    }
    return Helper()->GetIcon(info);
}

QString GetExtTypeName(const QString& ext) {
    QFileInfo info;
    return ExtFileInfo(ext, info) ? Helper()->GetTypeName(info) : ext;
}
