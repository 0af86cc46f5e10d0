// File operations of the search program's windows (see FileOperations.h).
#include "FileOperations.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "LinuxDesktop.h"
#include "desktop/ArchiveMemberExtractor.h"
#include "desktop/SearchMgrContainers.h"

namespace UtilGui {

namespace {

// How long the file manager may take to answer before the folder opens instead.
constexpr int kShowItemsTimeoutMs = 5000;
// Archives nest at most this deep (as the indexer walks them); a longer chain
// is a damaged index, or a loop in one.
constexpr size_t kMaxArchiveLevels = 10;

// A link to a folder counts as a folder here. For a file, path() gives its parent, so "/a/b.txt"
// opens "/a".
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
    // exists() follows links, so a link whose target is gone counts as missing and nothing opens.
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
    // The application owns the watcher, not a window, so the fallback still works when the window
    // that asked has closed. A timeout arrives through finished as an error, like a missing
    // service.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs),
                                                QCoreApplication::instance());
    // The path is captured by value because the handler runs after this function has returned.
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
    // Only addresses are compared and item is not dereferenced; a child of a top-level item gives
    // false.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i) == item) {
            return true;
        }
    }
    return false;
}

QString ExtractArchiveItem(qint64 fileId, bool nestedInMemoryOnly, qint64 memoryLimit) {
    CSearchMgrContainers lookup;
    return ExtractArchiveItemFrom(lookup, fileId, nestedInMemoryOnly, memoryLimit);
}

QString ExtractArchiveItemFrom(IContainerLookup& lookup, qint64 fileId, bool nestedInMemoryOnly,
                               qint64 memoryLimit) {
    qint64 rootId = 0;
    QString rootPath;
    // The order matters: rootPath is filled only once GetRootContainer has answered true. The file
    // check refuses an archive that has gone from the disk since it was indexed.
    if (!lookup.IsInContainer(fileId) || !lookup.GetRootContainer(fileId, rootId, rootPath) ||
        !QFileInfo(rootPath).isFile()) {
        return QString();
    }
    std::vector<ContainerLevel> levels;  // innermost first while walking up
    // Each level pairs an archive with the position of the previous id inside it. For member 7 in
    // archive 5 in archive 2, the levels are {5, index of 7}, then {2, index of 5}. The condition
    // lets an eleventh level in, so that a chain of exactly ten can be told from a longer one.
    for (qint64 id = fileId; levels.size() <= kMaxArchiveLevels;) {
        ContainerLevel level;
        if (!lookup.GetContainer(id, level.containerId) ||
            !lookup.GetArchiveIndex(id, level.index)) {
            break;
        }
        levels.push_back(level);
        id = level.containerId;
    }
    // The walk also stops when an index is missing halfway; the last archive reached is then not
    // the root, and the chain is refused instead of being extracted from the wrong file.
    if (levels.empty() || levels.size() > kMaxArchiveLevels ||
        levels.back().containerId != rootId) {
        return QString();
    }
    // Extraction starts at the root file, so the levels must run from the outermost archive
    // inwards.
    std::reverse(levels.begin(), levels.end());
    return CArchiveMemberExtractor(nestedInMemoryOnly, memoryLimit).Extract(rootPath, levels);
}

QString GetDriveName(const QString& device) {
    return UtilLinux::GetDriveName(device);
}

}  // namespace UtilGui
