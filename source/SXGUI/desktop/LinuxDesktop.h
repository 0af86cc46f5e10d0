// Small Linux desktop helpers of the search program.
//
// File clipboard: the new content keeps every format of the clipboard's current
// content, then sets the URL list (one file: URL per file) and the file managers'
// own format: "peony-qt/is-cut" or "peony-qt/is-copy" on Kylin, else
// "x-special/gnome-copied-files". Its payload is the action word ("copy" or "cut")
// followed, for each file, by a line feed and the fully encoded URL; no final
// line feed.
//
// Drive names: "lsblk -a -O --json -- <device>" (at most 5 s; "--" so a device
// text is never an option), the first record of "blockdevices" (members "name",
// "size", "mountpoint", "label", "uuid"; missing or null reads as empty). Kylin,
// UOS and deepin name the system and data drives as their file managers do,
// deepin aliases come from "~/.config/deepin/dde-file-manager.json"
// (LocalDiskAlias.Items[] of {"uuid", "alias"}); the text is "name size" or
// "name size ( mount point )". Built-in names are Chinese when the system locale's
// name starts with "zh". The lsblk program may be replaced through SX_LSBLK
// (tests). Main thread.
//
// CallFileChooser is the blocking call of the portal's file-chooser backend (see
// FolderChooser.h); it runs on the chooser's worker thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace UtilLinux {

int SetFilesToClipboard(const QStringList& files, const QString& action);
int CopyFilesToClipboard(const QStringList& files);
int CutFilesToClipboard(const QStringList& files);

// The drive's display name; empty when lsblk tells nothing usable.
QString GetDriveName(const QString& device);
// The deepin-style name of an lsblk record, or empty.
QString GetDeepinDriveAlias(const QVariantMap& device);
bool IsChineseLocale();

// Calls method (OpenFile) of the file-chooser backend on the session bus and waits
// up to 15 minutes for its reply. False when the service is not there or the reply
// is an error or none; true for any answer: a response code other than 0 (cancelled
// or failed) or a reply without results leaves result unchanged, else result is
// the local path of the first of "uris" (empty when there is none).
bool CallFileChooser(QString& result, const QString& service, const QString& objectPath,
                     const QString& interfaceName, const QString& method, const QString& title,
                     const QString& parentWindow, const QVariantMap& options);

}  // namespace UtilLinux
