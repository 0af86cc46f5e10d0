// The roles of the main window's input-box entries beyond those of the landed
// combo boxes (CustomComboItem.h: action, value, history-clearing entry).
//   kComboHistoryRole  (Qt::UserRole + 4)  1 on a remembered (history) entry
//   kComboLibraryRole  (Qt::UserRole + 5)  a library's id (folder box)
//   kComboRemoteRole   (Qt::UserRole + 6)  a remote library's "ip:port" (folder box)
// User-interface thread.
#pragma once

#include <Qt>

enum ComboEntryRole {
    kComboHistoryRole = Qt::UserRole + 4,
    kComboLibraryRole = Qt::UserRole + 5,
    kComboRemoteRole = Qt::UserRole + 6,
};
