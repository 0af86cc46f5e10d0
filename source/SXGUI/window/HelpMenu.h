// The main window's help menu and what its entries show: the online manual (on a
// Chinese system that reaches the internet), the programming interface's page, the
// query-syntax help, the command-line help, the feedback entry and the About box.
// Web entries whose installation address is not set (WebAddresses.h) are disabled
// or left out, so nothing is opened or probed without an address.
// Main thread; the dialogs are modal and live for one run.
#pragma once

#include <QString>

class CSXGUI;
class QToolBar;

class CHelpMenu {
public:
    // Adds the help menu to the window's menu bar and a separator to the toolbar.
    static void Build(CSXGUI& window, QToolBar* toolBar);

    static void OpenOnlineManual();
    // Feedback: the page in the browser, or on a Chinese system a box naming it.
    static void ShowFeedback();
    static void ShowApiHelp();
    static void ShowAdvSearchHelp();
    static void ShowAbout();

    // The plain text of the query-syntax help.
    static QString AdvSearchHelpText();
    // The HTML of the About box, with the link colour of the theme.
    static QString AboutHtml();

private:
    static bool OffersOnlineManual();
};
