// Choosing a folder for every window of the search program. Three ways, tried in
// this order, the first that answers wins:
//  1. on UOS, Kylin and deepin, the chooser helper program (sxnativehelper beside
//     the program, or SX_NATIVE_HELPER_PROGRAM), which shows the dialog in a process
//     of its own and answers through a shared-memory segment;
//  2. the file-chooser backend of the desktop portal, called directly on the
//     session bus ("org.freedesktop.impl.portal.desktop.gtk", OpenFile);
//  3. Qt's own folder dialog.
// A folder chosen through 1 or 2 comes back under its drive's main mount point
// (GetMainMountPath); one chosen in Qt's dialog comes back as chosen.
//
// Helper segment: 4096 bytes, 0600, a unique "SXSM" name (pid and counter), removed
// when the request ends; its name is the helper's only argument. Request at offset
// 0, indented UTF-8 JSON with zero bytes behind it:
//   {"method": "GetExistingDirectory",
//    "params": {"caption": <text>, "dir": <start folder>, "options": <1 or 3>, "parent": 0}}
// Answer from the helper: {"error": 0, "result": {"GetExistingDirectory": <folder>}}
// (empty when the user cancelled), or {"error": 12 | 13}. A request that does not
// fit with a zero byte behind it skips the helper.
//
// Portal OpenFile arguments: handle (object path "/org/freedesktop/portal/desktop"),
// app_id "com.quorin.serlix", parent_window ("x11:<hex window id>" of the parent on
// X11, else empty), title, options {"directory": true, "current_folder": the start
// folder's file-name bytes and one NUL}. Reply: response code (0 chosen) and a
// results map whose "uris" holds the folder's file URI. The call may wait 15
// minutes: the user is choosing.
//
// All run on the main thread; the helper and the portal call run on a worker
// thread while the main thread keeps serving events in a local loop, the parent
// (when given) disabled meanwhile.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QVariant>

class QWidget;

namespace UtilGui {

// Lets the user choose a folder, starting in dir; the chosen folder, empty when
// the user cancelled.
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options);
// True when the helper answered (result then holds the folder, possibly empty).
bool GetExistingDirectoryByHelper(QString& result, QWidget* parent, const QString& caption,
                                  const QString& dir, QFileDialog::Options options);
// One request through the helper: the answer's "result", or an invalid value.
QVariant CallNativeHelper(const QString& method, const QVariant& params, QWidget* parent);
// True when the portal backend answered (result holds the folder; a cancel leaves
// it as it was).
bool GetExistingDirectoryByBus(QString& result, QWidget* parent, const QString& caption,
                               const QString& dir, QFileDialog::Options options);

}  // namespace UtilGui
