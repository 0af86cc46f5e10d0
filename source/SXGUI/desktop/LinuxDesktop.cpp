// Linux desktop helpers (see LinuxDesktop.h).
#include "LinuxDesktop.h"

#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include "Appearance.h"
#include "system/SystemUtil.h"

namespace UtilLinux {

namespace {

// lsblk reads the device's properties from sysfs at once; 5 s covers a slow disk.
constexpr int kLsblkTimeoutMs = 5000;

// The English text is read as Latin-1 and the Chinese one as UTF-8, so the English argument must
// stay within Latin-1.
QString Localised(const char* chinese, const char* english) {
    return IsChineseLocale() ? QString::fromUtf8(chinese) : QString::fromLatin1(english);
}

QString Member(const QVariantMap& record, const char* key) {
    return record.value(QLatin1String(key)).toString();
}

QString LsblkProgram() {
    const QString program = qEnvironmentVariable("SX_LSBLK");
    return program.isEmpty() ? QStringLiteral("lsblk") : program;
}

// On a server edition each drive gets the file system name, whatever its mount point. An empty
// result makes GetDriveName fall back to the record's own name.
QString KylinDriveName(const QVariantMap& record) {
    if (UtilGui::IsServer() || Member(record, "mountpoint") == QLatin1String("/")) {
        return Localised("文件系统", "File System");
    }
    if (Member(record, "label").toLower() == QLatin1String("data")) {
        return Localised("数据盘", "Data Volume");
    }
    return QString();
}

QString DeepinAliasFromFile(const QString& uuid) {
    QFile file(QDir::homePath() + QStringLiteral("/.config/deepin/dde-file-manager.json"));
    // The uuid is tested first, since an empty one would match an item that has no uuid member.
    if (uuid.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // A file that is not valid JSON, or lacks these members, yields empty objects and arrays, so
    // the loop does not run and the alias is empty.
    const QJsonObject aliases =
        QJsonDocument::fromJson(file.readAll()).object().value("LocalDiskAlias").toObject();
    for (const QJsonValue& item : aliases.value("Items").toArray()) {
        if (item.toObject().value("uuid").toString() == uuid) {
            return item.toObject().value("alias").toString();
        }
    }
    return QString();
}

}  // namespace

int SetFilesToClipboard(const QStringList& files, const QString& action) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object in setMimeData. The current formats are copied
    // into it because the clipboard drops its old content at that point.
    auto* content = new QMimeData;
    if (const QMimeData* current = clipboard->mimeData(QClipboard::Clipboard)) {
        for (const QString& format : current->formats()) {
            content->setData(format, current->data(format));
        }
    }
    QByteArray payload = action.toUtf8();
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
        payload += '\n' + urls.last().toEncoded(QUrl::FullyEncoded);
    }
    // Set after the old formats were copied, so the new URL list replaces the one carried over.
    content->setUrls(urls);
    if (UtilGui::IsKylin()) {
        content->setData(action == QLatin1String("cut") ? QStringLiteral("peony-qt/is-cut")
                                                        : QStringLiteral("peony-qt/is-copy"),
                         payload);
    } else {
        content->setData(QStringLiteral("x-special/gnome-copied-files"), payload);
    }
    clipboard->setMimeData(content, QClipboard::Clipboard);
    return files.size();
}

int CopyFilesToClipboard(const QStringList& files) {
    return SetFilesToClipboard(files, QStringLiteral("copy"));
}

int CutFilesToClipboard(const QStringList& files) {
    return SetFilesToClipboard(files, QStringLiteral("cut"));
}

// Turns the first lsblk record into text: the desktop's own name for the drive if it has one, else
// the device name, then size and mount point. A record "sda1", "100G", "/data" without a special
// name gives "sda1 100G ( /data )".
QString GetDriveName(const QString& device) {
    const QByteArray out =
        RunProcess(LsblkProgram(), {"-a", "-O", "--json", "--", device}, kLsblkTimeoutMs);
    const QJsonArray devices =
        QJsonDocument::fromJson(out).object().value("blockdevices").toArray();
    // Output that is empty or not JSON ends here too, as it parses to an empty array.
    if (devices.isEmpty()) {
        return QString();
    }
    const QVariantMap record = devices.first().toObject().toVariantMap();
    QString name;
    if (UtilGui::IsKylin()) {
        name = KylinDriveName(record);
    } else if (UtilGui::IsUos() || UtilGui::IsDeepin()) {
        name = GetDeepinDriveAlias(record);
    }
    if (name.isEmpty()) {
        name = Member(record, "name");
    }
    const QString mount = Member(record, "mountpoint");
    const QString size = Member(record, "size");
    // The arguments are filled in with one call, so a percent sign in a drive name is not taken
    // for a place marker.
    return mount.isEmpty() ? QStringLiteral("%1 %2").arg(name, size)
                           : QStringLiteral("%1 %2 ( %3 )").arg(name, size, mount);
}

// The user's own alias wins over the built-in names, and the root mount is tested before the data
// drive, so a root device labelled "_dde_data" is still the system volume.
QString GetDeepinDriveAlias(const QVariantMap& device) {
    const QString alias = DeepinAliasFromFile(Member(device, "uuid"));
    if (!alias.isEmpty()) {
        return alias;
    }
    if (Member(device, "mountpoint") == QLatin1String("/")) {
        return Localised("系统盘", "System Volume");
    }
    if (Member(device, "label").toLower() == QLatin1String("_dde_data") ||
        Member(device, "name").toLower().endsWith(QLatin1String("home"))) {
        return Localised("数据盘", "Data Volume");
    }
    return QString();
}

// Matches each region of the language, for example "zh_CN" and "zh_TW".
bool IsChineseLocale() {
    return QLocale::system().name().startsWith(QLatin1String("zh"));
}

bool CallFileChooser(QString& result, const QString& service, const QString& objectPath,
                     const QString& interfaceName, const QString& method, const QString& title,
                     const QString& parentWindow, const QVariantMap& options) {
    // The user is choosing: the default reply time-out (25 s) would open a second
    // dialog while the portal's is still up. SX_PORTAL_REPLY_MS shortens it (tests).
    constexpr int kChooserReplyTimeoutMs = 15 * 60 * 1000;
    QDBusInterface chooser(service, objectPath, interfaceName, QDBusConnection::sessionBus());
    if (!chooser.isValid()) {
        return false;
    }
    bool injected = false;
    const int replyMs = qEnvironmentVariableIntValue("SX_PORTAL_REPLY_MS", &injected);
    // An unset or non-numeric variable leaves injected false; zero and negative values are passed
    // over as well, so the long limit then applies.
    chooser.setTimeout(injected && replyMs > 0 ? replyMs : kChooserReplyTimeoutMs);
    const QDBusMessage reply =
        chooser.call(method, QVariant::fromValue(QDBusObjectPath(objectPath)),
                     QStringLiteral("com.quorin.serlix"), parentWindow, title, options);
    const QList<QVariant> arguments = reply.arguments();
    // A time-out arrives as an error message, so it returns false like a refused call.
    if (reply.type() != QDBusMessage::ReplyMessage || arguments.isEmpty()) {
        return false;
    }
    if (arguments.at(0).toUInt() != 0 || arguments.size() < 2) {
        return true;
    }
    QVariantMap results;
    // The results come as a nested D-Bus map that Qt leaves undecoded in a QDBusArgument, so it
    // has to be extracted before its members can be read. The same holds for the string list
    // inside, hence qdbus_cast.
    arguments.at(1).value<QDBusArgument>() >> results;
    const QStringList uris = qdbus_cast<QStringList>(results.value(QStringLiteral("uris")));
    result = uris.isEmpty() ? QString() : QUrl(uris.first()).toLocalFile();
    return true;
}

}  // namespace UtilLinux
