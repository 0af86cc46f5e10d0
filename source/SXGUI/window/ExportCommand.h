// The window's export command: proposes "<desktop>/<stamp> <pattern> <text 1329>.xlsx"
// (the stamp "%Y/%m/%d%H%M%S" in local time; \ / : * ? " < > | removed from the
// whole name, so the stamp is digits only), asks for the target, has the result
// list write it, and opens a workbook that was written with the desktop's
// default application. An empty list exports nothing. Main thread.
#pragma once

#include <QString>
#include <ctime>

class CTreeWidget;
class QWidget;

class CExportCommand {
public:
    struct Search {
        QString pattern;
        QString dir;
        int type = 0;
        bool inverse = false;
    };

    // parent: the window, the file dialog's parent.
    static void Run(QWidget* parent, CTreeWidget* list, const Search& search);
    // The proposed file name (without folder and suffix) at time now.
    static QString ProposedName(std::time_t now, const QString& pattern);
};
