// The library menu and its bookmark dialogs; see the header.
#include "window/BookmarkActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>

#include "DocFile.h"
#include "bookmark/BookmarkDialog.h"
#include "bookmark/BookmarkManagerDialog.h"
#include "filetypes/ListTexts.h"
#include "preview/FileViewerMgr.h"
#include "window/SXGUI.h"

namespace {

// Fills the library menu and opens the two bookmark dialogs. Menu entries call slots of the
// window, not of this class, so BuildMenu needs no instance. AddBookmark passes the preview's
// file, cursor and selection to its dialog, while the manager sends a chosen bookmark back through
// msgShowFile to ShowFile, which opens it in the same preview. Both dialogs are kept between uses,
// so their bookmarks are loaded again before each showing.
constexpr int kMenuText = 1372;
constexpr int kNoFileText = 1373;
constexpr int kAddBookmarkText = 1374;
constexpr int kManagerText = 1375;
constexpr int kLibraryManagerText = 1484;
constexpr int kNoFileTitle = 1212;

// The text serves as both label and status tip. Empty keys make an empty key sequence, which
// leaves the entry without a shortcut, as for the library manager.
QAction* MenuAction(QMenu* menu, int textId, const char* icon, const char* keys, const char* name) {
    auto* action = menu->addAction(QIcon(QString::fromLatin1(icon)), ListText(textId));
    action->setStatusTip(ListText(textId));
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

}  // namespace

// The preview pointer and both functions of the host must be set before a bookmark is added or
// shown, as they are used without a check.
CBookmarkActions::CBookmarkActions(Host host) : m_host(std::move(host)) {}

CBookmarkActions::~CBookmarkActions() = default;

void CBookmarkActions::BuildMenu(CSXGUI& window, QToolBar* toolBar) {
    QMenu* menu = window.menuBar()->addMenu(ListText(kMenuText));
    menu->setObjectName(QStringLiteral("menuLibrary"));
    QAction* add = MenuAction(menu, kAddBookmarkText, ":/ICO/Resources/favourite.png", "Ctrl+B",
                              "actAddBookmark");
    QAction* manager = MenuAction(menu, kManagerText, ":/ICO/Resources/bookmark_manager.png",
                                  "Ctrl+Shift+B", "actBookmarkMgr");
    // The library manager has no entry of its own elsewhere: it opens from here.
    menu->addSeparator();
    QAction* libraries =
        MenuAction(menu, kLibraryManagerText, ":/ICO/Resources/books.png", "", "actLibraryMgr");
    QObject::connect(add, &QAction::triggered, &window, &CSXGUI::onActAddBookmark);
    QObject::connect(manager, &QAction::triggered, &window, &CSXGUI::onActBookmarkMgr);
    QObject::connect(libraries, &QAction::triggered, &window, &CSXGUI::onActLibrayMgr);
    // The toolbar shares the menu's action object, so both places trigger the same slot.
    toolBar->addAction(add);
}

void CBookmarkActions::AddBookmark() {
    const CFileViewerMgr::ViewerInfo info = m_host.preview->GetViewerInfo();
    if (info.file.isEmpty()) {
        QMessageBox::warning(m_host.window, ListText(kNoFileTitle), ListText(kNoFileText),
                             QMessageBox::Ok);
        return;
    }
    if (m_pDialog == nullptr) {
        m_pDialog = new CBookmarkDialog(m_host.window);
    }
    m_pDialog->LoadBookmarks();
    const int position = m_host.preview->GetCursorPosition();
    QString pattern = m_host.preview->GetSelectedText();
    // Without a selection the position stands in as text: a cursor at 120 gives "120".
    if (pattern.isEmpty()) {
        pattern = QString::number(position);
    }
    m_pDialog->SetBookmark(info.file, position, pattern);
    m_pDialog->exec();
}

void CBookmarkActions::ShowManager() {
    if (m_pManager == nullptr) {
        m_pManager = new CBookmarkManagerDialog(m_host.window);
        // Connected only when the manager is made; connecting on each showing would open a chosen
        // file several times.
        connect(m_pManager, &CBookmarkManagerDialog::msgShowFile, this,
                &CBookmarkActions::ShowFile);
    }
    m_pManager->LoadBookmarks();
    m_pManager->show();
    // show() does nothing for a manager that is already visible, so it is also raised and
    // activated.
    m_pManager->raise();
    m_pManager->activateWindow();
}

void CBookmarkActions::ShowFile(const QString& qstrFile, int nPos) {
    m_host.preview->OpenFile(CDocFile::MakeFileId(qstrFile), qstrFile, m_host.lastPattern(),
                             m_host.searchType(), false, 0);
    // The position belongs to the file just opened, so it is set after OpenFile.
    m_host.preview->SetCursorPosition(nPos);
}
