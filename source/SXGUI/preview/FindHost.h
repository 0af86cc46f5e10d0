// What a preview pane needs of the file viewer that hosts it: its "search in
// file" entries put a word into the host's find bar and run that find. The text
// viewer and the word-density pane reach their host through their parent widget
// (dynamic_cast to this interface); without such a host the entries do nothing.
// User-interface thread.
#pragma once

#include <QString>

class IFindHost {
public:
    virtual ~IFindHost() = default;
    // Puts word into the find edit and runs the find as if the user had typed it.
    virtual void FindInFile(const QString& word) = 0;
};
