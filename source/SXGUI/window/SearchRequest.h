// One search of the main window as it is handed to the search manager: what the
// repeat test compares with the search on screen. A plain value; any thread.
#pragma once

#include <QString>

struct SearchRequest {
    QString pattern;
    QString dir;   // "*": every folder
    QString name;  // "*": every name
    QString exts;  // "*": every extension
    int searchType = 0;
    quint32 libraryId = 0;  // 0: the drive indexes
    bool inverse = false;

    bool operator==(const SearchRequest& other) const {
        return pattern == other.pattern && dir == other.dir && name == other.name &&
               exts == other.exts && searchType == other.searchType &&
               libraryId == other.libraryId && inverse == other.inverse;
    }
};
