// What the search program's windows do with a found file: open it with the
// desktop's default application, show it in the file manager, put files on the
// clipboard for copying or moving, extract an archive member for the preview, and
// a tree test. Main thread (OpenFile also
// from the result list's detached threads).
//
// ShowInFileManager asks the desktop's file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems) with the file's fully encoded URL, so
// blanks, commas, '#' and '%' arrive intact. The call does not block: when no file
// manager answers (no bus, no such service, an error) the folder is opened instead
// (the folder itself, or the one holding the file).
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

class IContainerLookup;
class QTreeWidget;
class QTreeWidgetItem;

namespace UtilGui {

// Opens the local file with its default application; what the desktop reports.
bool OpenFile(const QString& path);
// Shows the file or folder selected in the file manager; nothing for a missing path.
void ShowInFileManager(const QString& path);
// As ShowInFileManager over the given bus (tests use a private one).
void ShowInFileManagerOn(const QDBusConnection& bus, const QString& path);
// The files on the clipboard for copying or moving; the number of files.
int CopyFilesToClipboard(const QStringList& files);
int CutFilesToClipboard(const QStringList& files);
// Whether item is one of tree's top-level items (by identity).
bool IsTopLevelItem(QTreeWidget* tree, QTreeWidgetItem* item);
// Extracts the result fileId, a member of an archive (possibly nested), to a
// temporary file and returns its path; empty when fileId is in no archive or
// anything fails (see ArchiveMemberExtractor.h). Inner levels below memoryLimit
// bytes are unpacked in memory; with nestedInMemoryOnly a larger one fails. The
// caller removes the file with RemoveTempFile. Blocks for the whole extraction:
// call it on a worker. Asks the search manager about the local indexes.
QString ExtractArchiveItem(qint64 fileId, bool nestedInMemoryOnly, qint64 memoryLimit);
// The same with the container chain from lookup.
QString ExtractArchiveItemFrom(IContainerLookup& lookup, qint64 fileId, bool nestedInMemoryOnly,
                               qint64 memoryLimit);
// The display name of a mounted drive's device (see LinuxDesktop.h).
QString GetDriveName(const QString& device);

}  // namespace UtilGui
