// A user-interface text as the front end hands it to the window: a text id of the
// language files with the arguments for its placeholders (%1, %2...), or a fixed
// text that no language file holds (id kLiteralText, the text as the only
// argument). The window looks the words up; the front end never words a text.
// A plain value; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Ids of the texts the search manager shows.
enum UiTextId : qint32 {
    kLiteralText = 0,
    kTextLoadInvalidInstall = 1013,    // message: no index opened, reinstall
    kTextIndexLoaded = 1106,           // status: index of drive %1 loaded
    kTextIndexLoading = 1107,          // status: loading the index of drive %1
    kTextIndexCreating = 1109,         // status: the first index is being created
    kTextIndexSyncing = 1110,          // status: the index is being updated
    kTextIndexReady = 1111,            // status: the index is ready
    kTextSearching = 1112,             // status: searching
    kTextIndexLoadFailed = 1113,       // status: the index of drive %1 failed to load
    kTextSearchDone = 1114,            // status: %1 rows in %2 s
    kTextManyRows = 1115,              // status: more than 10000 rows: %1 in %2 s
    kTextRows = 1116,                  // status: %1 rows in %2 s
    kTextIndexBusyAfterSearch = 1138,  // message: the index is still being updated
    kTextCreatingIndexMsg = 1249,      // message: the first index is being created
    kTextSyncingIndexMsg = 1250,       // message: the index is being updated
    kTextRowsSoFar = 1391,             // status: %1 rows so far
    kTextDiskAlmostFull = 1473,        // message: the volume %1 is almost full
};

struct UiText {
    qint32 id = kLiteralText;
    QStringList args;

    bool operator==(const UiText& other) const { return id == other.id && args == other.args; }
};

// A fixed text that is no language-file entry.
inline UiText LiteralText(const QString& text) {
    return UiText{kLiteralText, {text}};
}
