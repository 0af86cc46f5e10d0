// Rebuilding the index and moving it to another folder, from the index-management
// submenu. Both first stop the index service behind the spinner (bounded); when it
// does not stop nothing else happens. Then this program's searches are cancelled
// and its indexes closed.
// - Rebuild deletes the index databases of the index folder (IndexDataFiles.h),
//   starts the service, which builds them anew, and quits 2 s later.
// - Move asks for the folder (CIndexPathDlg), moves the databases on a worker
//   behind the spinner (CIndexFolderMove: nothing is lost when it fails, and a
//   message says so), starts the service, starts a new instance of this program with
//   "/ns" and quits.
// Main thread; owned by the window.
#pragma once

class CIndexActions;
class CSXGUI;

class CIndexStoreActions {
public:
    CIndexStoreActions(CSXGUI& window, CIndexActions& actions)
        : m_window(window), m_actions(actions) {}

    void Rebuild();
    void MoveIndexFolder();

private:
    void CloseIndexes();

    CSXGUI& m_window;
    CIndexActions& m_actions;
};
