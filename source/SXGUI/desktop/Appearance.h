// Which Linux desktop the search program runs on, whether it uses a dark theme,
// and the look the program starts with: the style sheet and application font.
//
// The desktop tests read the lower-cased product name (QSysInfo's pretty product
// name, or the environment variable SX_PRODUCT_NAME when it is set, so tests can
// play any desktop) afresh on every call. IsSystemDarkTheme asks the desktop's
// settings through "gsettings" (found on PATH, at most 2 s); a missing, failing or
// slow gsettings means light. Main thread only: ApplyStyleSheet changes the
// application's style sheet and font, and IsSystemDarkTheme blocks for up to 2 s.
#pragma once

#include <QString>

namespace UtilGui {

bool IsServer();  // the product name contains "server"
bool IsKylin();   // "kylin"
bool IsUos();     // "uos " (with the blank)
bool IsDeepin();  // "deepin"
bool IsUbuntu();  // "ubuntu"

// The desktop reports a dark theme (deepin/UOS, Kylin desktop and Ubuntu are asked;
// any other desktop is taken as light without asking).
bool IsSystemDarkTheme();
// The style to start with: the saved one when it is 0, 1 or 2 (a saved value that
// is no number counts as 0), else 2 on a dark desktop and 1 on a light one.
int GetSavedTheme();
// Makes the file's text (up to its first zero byte) the application style sheet
// with the family at 10 points; a file that cannot be read (an empty path
// included) clears the style sheet and sets the family at 9 points.
void ApplyStyleSheet(const QString& qssPath, const QString& fontFamily);
// The style sheet text of the file (up to its first zero byte); false when the
// file cannot be read (an empty path included).
bool ReadStyleSheet(const QString& qssPath, QString& text);
// The family of the system's general font.
QString GetSystemFontFamily();

}  // namespace UtilGui
