// File operations of the search program's windows (see FileOperations.h).
#include "FileOperations.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTreeWidget>
#include <QUrl>

#include "LinuxDesktop.h"

namespace UtilGui {

namespace {

// How long the file manager may take to answer before the folder opens instead.
constexpr int kShowItemsTimeoutMs = 5000;

void OpenHoldingFolder(const QString& path) {
    const QFileInfo info(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? path : info.path()));
}

}  // namespace

bool OpenFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ShowInFileManager(const QString& path) {
    ShowInFileManagerOn(QDBusConnection::sessionBus(), path);
}

void ShowInFileManagerOn(const QDBusConnection& bus, const QString& path) {
    if (!QFileInfo::exists(path)) {
        return;
    }
    if (!bus.isConnected()) {
        OpenHoldingFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [path](QDBusPendingCallWatcher* w) {
                         if (w->isError()) {
                             OpenHoldingFolder(path);
                         }
                         w->deleteLater();
                     });
}

int CopyFilesToClipboard(const QStringList& files) {
    return UtilLinux::CopyFilesToClipboard(files);
}

int CutFilesToClipboard(const QStringList& files) {
    return UtilLinux::CutFilesToClipboard(files);
}

bool IsTopLevelItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (!tree || !item) {
        return false;
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i) == item) {
            return true;
        }
    }
    return false;
}

QString GetDriveName(const QString& device) {
    return UtilLinux::GetDriveName(device);
}

}  // namespace UtilGui
