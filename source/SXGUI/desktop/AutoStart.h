// The search program's login entry: a desktop file in the user's XDG autostart
// folder (GetAutostartDir), named "<app id>.desktop" (GetAppId). Autostart is on
// exactly while that file exists. Main thread.
//
// Format (UTF-8, whatever the locale; every line ends with a line feed):
//   [Desktop Entry]
//   Name=<app id, key-file escaped>
//   Exec=<launch words, each quoted and escaped as an Exec word> <arguments>
//   Type=Application
// Outside a sandbox the launch word is the program's absolute path; inside a
// flatpak sandbox the three words "flatpak", "run" and $FLATPAK_ID, which must be
// a reverse-DNS id of [A-Za-z0-9_.-] only (any other id writes no entry).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether the entry is an existing regular file (its content is not read).
bool IsAutoStartEnabled();
// Removes the entry and, with enable, writes it anew with args in its Exec line.
// Failures are logged; the entry's existence tells the outcome.
void SetAutoStart(bool enable, const QString& args);

// The entry's text for an app id, its launch words and the arguments.
QByteArray FormatAutoStartEntry(const QString& appId, const QStringList& launchWords,
                                const QString& args);
// Whether a flatpak id may name the entry and be run: [A-Za-z0-9_.-]+.
bool IsValidFlatpakId(const QString& id);
