// Documents of found files; see EnumeratedDoc.h.
#include "indexer/EnumeratedDoc.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <boost/make_shared.hpp>

#include "DocFile.h"
#include "core/AppPath.h"
#include "core/NativePath.h"
#include "log/Logger.h"

namespace {

// A new link in the temp folder to the bytes of path; empty when the name needs
// none (it encodes back to its bytes) or no link could be made.
QString MakeNameLink(const QString& path, const QString& suffix) {
    const QByteArray target = NativePathBytes(path);
    if (target.isEmpty() || target == QFile::encodeName(path)) {
        return QString();
    }
    static std::atomic<quint64> s_count{0};
    const QString folder = GetTempPath(QStringLiteral("names"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString link = folder + QLatin1Char('/') + QString::number(s_count++);
    if (!suffix.isEmpty()) {
        link += QLatin1Char('.') + suffix;
    }
    const QByteArray linkBytes = QFile::encodeName(link);
    ::unlink(linkBytes.constData());  // left by an earlier run
    if (::symlink(target.constData(), linkBytes.constData()) != 0) {
        SX_LOG(QStringLiteral("No link to %1 could be made, its text is not read.").arg(path));
        return QString();
    }
    return link;
}

}  // namespace

boost::shared_ptr<CDocFile> MakeEnumeratedDoc(const QString& path, const QString& suffix,
                                              qint64 modifyTime, qint64 size) {
    auto doc = boost::make_shared<CDocFile>(path, suffix, modifyTime, size);
    if (path.contains(QChar::ReplacementCharacter)) {
        const QString link = MakeNameLink(path, suffix);
        if (!link.isEmpty()) {
            doc->SetLocalPath(link, true);
        }
    }
    return doc;
}
