// The kinds of document of the main window's extension filter: word-processing
// documents, spreadsheets, presentations, e-books, images, archives and source
// code. GroupExtsByType sorts extensions (".docx" as the store keeps them) into
// these groups, each keyed by its title in the user-interface language.
//
// An extension joins the first group whose test it passes (so ".dot" is a word
// document though it is also source code) and none when it passes no test; it is
// kept exactly as given. Within a group, extensions that begin with the group's
// lead prefix (".doc", ".xls", ".ppt"; compared as written) go to the front, so
// the group's first entry, whose icon the filter shows, is the typical one.
// Pure function of its input and the title lookup; any thread.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

struct FileTypeGroup {
    int titleId;                       // text id of the group's title
    bool (*test)(const QString& ext);  // membership
    const char* leadPrefix;            // nullptr: no extension goes first
};

// The seven groups in the order they are tried.
const QList<FileTypeGroup>& FileTypeGroups();

// Groups exts (an empty list: the store's indexed extensions, each put in front,
// so in descending order). titleOf gives a group's title for its text id; groups
// whose titles are equal share one entry.
QMap<QString, QStringList> GroupExtsByType(const QStringList& exts,
                                           const std::function<QString(int)>& titleOf);

// The same, titled in the current user-interface language.
QMap<QString, QStringList> GroupExtsByType(const QStringList& exts);
