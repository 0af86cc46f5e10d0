// One library as the library file "library.xml" holds it: a named set of folders
// searched as one (local), or another machine's shared library (remote). A plain
// value, copied freely; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct LibraryInfo {
    uint id = 0;
    QString title;
    QString comment;
    bool remote = false;
    // Folders of a local library in the order they were added; none for a remote one.
    QStringList folders;
    bool share = false;
    bool allowDownload = false;
    // The password in its protected form (upper-case hex of the value cipher under
    // the library key), or empty.
    QString password;
    QString ip;
    uint port = 0;
};
