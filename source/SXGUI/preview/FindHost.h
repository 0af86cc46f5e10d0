// What a preview pane needs of the file viewer that hosts it: its "search in
// file" entries put a word into the host's find bar and run that find. The text
// viewer and the word-density pane reach their host through their parent widgets
// (FindHostAbove: layouts put a widget below the host's inner parts, so the host
// is not always the direct parent); without such a host the entries do nothing.
// User-interface thread.
#pragma once

#include <QString>
#include <QWidget>

class IFindHost {
public:
    virtual ~IFindHost() = default;
    // Puts word into the find edit and runs the find as if the user had typed it.
    virtual void FindInFile(const QString& word) = 0;
};

// The nearest widget above widget that is a find host; null when there is none.
inline IFindHost* FindHostAbove(const QWidget* widget) {
    for (QWidget* above = widget ? widget->parentWidget() : nullptr; above;
         above = above->parentWidget()) {
        if (auto* host = dynamic_cast<IFindHost*>(above)) {
            return host;
        }
    }
    return nullptr;
}
