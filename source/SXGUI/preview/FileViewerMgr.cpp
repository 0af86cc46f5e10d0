// The preview area's tabs; see the header.
#include "preview/FileViewerMgr.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWheelEvent>

#include "DocFile.h"
#include "desktop/FileOperations.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "preview/FileViewer.h"
#include "preview/SearchMgrTextSource.h"

namespace {

// Text ids: the welcome tab's title and the tab bar's menu entries.
constexpr int kWelcomeTitle = 1322;
constexpr int kCloseAll = 1301;
constexpr int kCloseOthers = 1302;
constexpr int kOpenFile = 1303;
constexpr int kShowInFolder = 1028;
constexpr int kCopyName = 1304;
constexpr int kCopyFolder = 1305;
constexpr int kCopyPath = 1306;
// Tabs of a single viewer take the whole bar; many share it.
const char kSingleTabStyle[] = "QTabBar::tab { max-width: 99999em; }";
const char kManyTabsStyle[] = "QTabBar::tab { max-width: 18em; }";
constexpr int kTabBarMinWidth = 260;

// The part of path after its last separator; the whole path when it has none.
QString FileName(const QString& path) {
    // Without a separator lastIndexOf gives -1, so mid starts at 0 and returns everything.
    return path.mid(path.lastIndexOf(QDir::separator()) + 1);
}

// The registration is a side effect of initialising this constant, so it happens before any
// manager exists.
const int kViewerInfoType =
    qRegisterMetaType<CFileViewerMgr::ViewerInfo>("CFileViewerMgr::ViewerInfo");

}  // namespace

CFileViewerMgr::CFileViewerMgr(QWidget* parent, CMsgLoop* relay)
    : QTabWidget(parent), msgLoop(relay), source(std::make_shared<CSearchMgrTextSource>()) {
    // Counts as a use of the constant, which matters only for its initialiser.
    Q_UNUSED(kViewerInfoType);
    setTabsClosable(true);
    setUsesScrollButtons(true);
    setTabShape(QTabWidget::Triangular);
    tabBar()->setMinimumWidth(kTabBarMinWidth);
    tabBar()->setExpanding(true);
    tabBar()->setStyleSheet(QLatin1String(kManyTabsStyle));
    tabBar()->installEventFilter(this);
    // The welcome viewer is created once and lives as long as the manager. Its tab comes and goes,
    // but removeTab never deletes the page, so the same object is added again each time.
    welcome = new CFileViewer(this, relay, 100, true);
    // Runs before currentChanged is connected, so adding this first tab does not call
    // ApplySettings.
    ShowWelcome();
    connect(this, &QTabWidget::currentChanged, this, &CFileViewerMgr::ApplySettings);
    connect(this, &QTabWidget::tabCloseRequested, this, &CFileViewerMgr::onCloseViewer);
    // Without this policy the tab bar would not emit customContextMenuRequested, which the next
    // connection relies on.
    tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabBar(), &QWidget::customContextMenuRequested, this,
            &CFileViewerMgr::onShowTabbarContextMenu);
}

// The search through the children is recursive, so it also finds viewers whose tabs safeRemove has
// already taken away but whose load still runs. Viewers with no load running keep their parent and
// are deleted with it.
CFileViewerMgr::~CFileViewerMgr() {
    // A viewer deleted with its parent under a running load would pull the load's
    // frames away: such viewers go their own way and end after their load.
    for (CFileViewer* viewer : findChildren<CFileViewer*>()) {
        if (!viewer->IsLoadFinished()) {
            viewer->Stop();
            viewer->hide();
            // Must happen before the base destructors run, because they delete whatever is still a
            // child.
            viewer->setParent(nullptr);
            viewer->DeleteWhenLoaded();
        }
    }
}

// Reaches the welcome viewer and the viewers NewViewer creates from now on; file tabs already open
// keep the source they were given.
void CFileViewerMgr::SetTextSource(std::shared_ptr<ITextSource> textSource) {
    source = std::move(textSource);
    welcome->SetTextSource(source);
}

// Null for an index out of range, so callers may pass the -1 that currentIndex gives when there
// are no tabs.
CFileViewer* CFileViewerMgr::ViewerAt(int index) const {
    return qobject_cast<CFileViewer*>(widget(index));
}

// Null for the welcome tab as well: ShowWelcome gives it no "file" property, and an unset property
// reads as an empty string.
CFileViewer* CFileViewerMgr::CurrentFileViewer() const {
    CFileViewer* viewer = ViewerAt(currentIndex());
    return viewer && !viewer->property("file").toString().isEmpty() ? viewer : nullptr;
}

void CFileViewerMgr::ShowWelcome() {
    const int index = addTab(welcome, ListText(kWelcomeTitle));
    welcome->setProperty("isWelcome", true);
    // It cannot be closed, so it shows no close button.
    tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
}

// Ends either with an existing tab selected or with a new one at index 0. The welcome tab is
// present only while no file is open, so when it is found there is nothing to search for. ShowFile
// may run nested event loops, so after it neither this manager nor the new tab can be taken for
// granted.
void CFileViewerMgr::OpenFile(qint64 fileId, const QString& file, const QString& pattern,
                              int searchType, bool cua, uint remoteLibraryId) {
    if (ViewerAt(0) == welcome) {
        removeTab(0);
    } else if (const int open = FindTab(fileId, pattern, searchType, cua, remoteLibraryId);
               open >= 0) {
        setCurrentIndex(open);
        return;
    }
    // Comes after the search for an open tab, so asking again for the shown result keeps its
    // viewer. Each call removes the first tab, so the loop ends.
    while (singleViewer && count() > 0) {
        safeRemove(0);
    }
    QPointer<CFileViewerMgr> self(this);
    CFileViewer* viewer = NewViewer(fileId, file, pattern, searchType, cua, remoteLibraryId);
    // Counted as a load so that nothing deletes the viewer while ShowFile waits.
    viewer->BeginLoad();
    viewer->ShowFile(fileId, file, pattern, searchType, cua, remoteLibraryId, zoom);
    viewer->EndLoad();
    // The manager may have gone, or the tab been closed, while ShowFile waited.
    if (!self || indexOf(viewer) < 0) {
        return;
    }
    // Connected only after the load, so cursor and splitter signals sent while ShowFile runs do
    // not reach the manager.
    connect(viewer, &CFileViewer::msgCursorPosChanged, this, &CFileViewerMgr::onCursorPosChanged);
    // Used for the next viewer only: after a move to 50, the next tab is built with 50 instead of
    // the initial 68, while open tabs keep their own split.
    connect(viewer, &CFileViewer::msgSplitterStretchFactorChanged, this,
            [this](int percent) { stretchPercent = percent; });
}

// The remote library id is compared too: a file id is the path's hash, so the
// same path in two libraries would otherwise show the other library's text.
int CFileViewerMgr::FindTab(qint64 fileId, const QString& pattern, int searchType, bool cua,
                            uint remoteLibraryId) const {
    // Compares the properties NewViewer stored. The same file with another pattern or search type
    // is a different result and gets its own tab.
    for (int i = 0; i < count(); ++i) {
        const QWidget* viewer = widget(i);
        if (viewer->property("fileId").toLongLong() == fileId &&
            viewer->property("cua").toBool() == cua &&
            viewer->property("pattern").toString() == pattern &&
            viewer->property("searchType").toInt() == searchType &&
            viewer->property("remoteLibraryId").toUInt() == remoteLibraryId) {
            return i;
        }
    }
    return -1;
}

// The properties must be set before the tab is inserted: inserting or selecting it can emit
// currentChanged, and ApplySettings skips a viewer whose "file" is empty. That call also brings
// the line-number setting, which is not set here.
CFileViewer* CFileViewerMgr::NewViewer(qint64 fileId, const QString& file, const QString& pattern,
                                       int searchType, bool cua, uint remoteLibraryId) {
    auto* viewer = new CFileViewer(this, msgLoop, stretchPercent, false);
    viewer->SetTextSource(source);
    viewer->setProperty("cua", cua);
    viewer->setProperty("file", file);
    viewer->setProperty("fileId", fileId);
    viewer->setProperty("pattern", pattern);
    viewer->setProperty("searchType", searchType);
    viewer->setProperty("remoteLibraryId", remoteLibraryId);
    viewer->SetTheme(theme);
    viewer->SetWordWrap(wordWrap);
    viewer->SetShowTextSnippet(showTextSnippet);
    insertTab(0, viewer, GetFileIcon(file), FileName(file));
    // The title holds only the file name, so the full path is kept here for TabMenu.
    tabBar()->setTabData(0, file);
    setCurrentIndex(0);
    return viewer;
}

// The setters change only the current tab, so a tab in the background catches up here when it is
// selected. The index is -1 once the last tab has gone.
void CFileViewerMgr::ApplySettings(int index) {
    CFileViewer* viewer = index < 0 ? nullptr : ViewerAt(index);
    if (viewer == nullptr) {
        return;
    }
    if (viewer == welcome) {
        viewer->SetTheme(theme);
        viewer->Zoom(zoom);
        return;
    }
    if (viewer->property("file").toString().isEmpty()) {
        return;
    }
    viewer->SetShowLineNumbers(showLineNumbers);
    viewer->SetTheme(theme);
    viewer->SetWordWrap(wordWrap);
    viewer->Zoom(zoom);
    viewer->SetShowTextSnippet(showTextSnippet);
}

// For the welcome tab viewer is set but the other fields are zero or empty, as it lacks those
// properties; without a tab everything keeps its default.
CFileViewerMgr::ViewerInfo CFileViewerMgr::GetViewerInfo() {
    ViewerInfo info;
    QWidget* viewer = currentWidget();
    if (viewer == nullptr) {
        return info;
    }
    info.viewer = viewer;
    info.cua = viewer->property("cua").toBool();
    info.searchType = viewer->property("searchType").toInt();
    info.pattern = viewer->property("pattern").toString();
    info.fileId = viewer->property("fileId").toLongLong();
    info.file = viewer->property("file").toString();
    info.remoteLibraryId = viewer->property("remoteLibraryId").toUInt();
    return info;
}

// The pointer is only compared with the open tabs and not dereferenced, so one kept from an
// earlier ViewerInfo gives false once its tab is closed.
bool CFileViewerMgr::ShowViewer(QWidget* viewer, int position) {
    for (int i = 0; i < count(); ++i) {
        if (widget(i) == viewer) {
            // Selecting first lets ApplySettings run before the cursor is placed.
            setCurrentIndex(i);
            ViewerAt(i)->SetCursorPosition(position);
            return true;
        }
    }
    return false;
}

int CFileViewerMgr::GetCursorPosition() {
    CFileViewer* viewer = CurrentFileViewer();
    return viewer ? viewer->GetCursorPosition() : 0;
}

void CFileViewerMgr::SetCursorPosition(int position) {
    if (CFileViewer* viewer = CurrentFileViewer()) {
        viewer->SetCursorPosition(position);
    }
}

QString CFileViewerMgr::GetSelectedText() {
    CFileViewer* viewer = CurrentFileViewer();
    return viewer ? viewer->GetSelectedText() : QString();
}

// Goes through ViewerAt, not CurrentFileViewer, so the welcome tab is restyled too.
void CFileViewerMgr::SetTheme(int style) {
    theme = style;
    if (CFileViewer* viewer = ViewerAt(currentIndex())) {
        viewer->SetTheme(style);
    }
}

// The value is stored even when no file tab is current; ApplySettings hands it over later.
void CFileViewerMgr::SetShowLineNumbers(bool show) {
    showLineNumbers = show;
    if (CFileViewer* viewer = CurrentFileViewer()) {
        viewer->SetShowLineNumbers(show);
    }
}

void CFileViewerMgr::SetWordWrap(int mode) {
    wordWrap = mode;
    if (CFileViewer* viewer = CurrentFileViewer()) {
        viewer->SetWordWrap(mode);
    }
}

void CFileViewerMgr::SetShowTextSnippet(bool show) {
    showTextSnippet = show;
    CFileViewer* viewer = ViewerAt(currentIndex());
    if (viewer && viewer != welcome) {
        viewer->SetShowTextSnippet(show);
    }
}

void CFileViewerMgr::SetSingleViewer(bool single) {
    {
        // Silences only the signals of this widget. Those of the tab bar still arrive, so pages
        // and tabs stay in step while ApplySettings is not called.
        const QSignalBlocker blocker(this);
        RemoveAllBut(currentWidget());
        tabBar()->setStyleSheet(QLatin1String(single ? kSingleTabStyle : kManyTabsStyle));
    }
    singleViewer = single;
}

// The level is shared by the tabs, and a viewer takes the absolute level, not the step. With zoom
// at 2 and step -1 the viewer is asked for 1; if it refuses, zoom stays 2. Step 0 resets the level
// even when there is no viewer.
bool CFileViewerMgr::Zoom(int step) {
    CFileViewer* viewer = ViewerAt(currentIndex());
    if (step == 0) {
        zoom = 0;
        return viewer && viewer->Zoom(0);
    }
    const bool zoomed = viewer && viewer->Zoom(zoom + step);
    if (zoomed) {
        zoom += step;
    }
    return zoomed;
}

void CFileViewerMgr::safeRemove(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    // Fetched before removeTab, after which the index means another tab or none.
    CFileViewer* viewer = ViewerAt(index);
    removeTab(index);
    // The welcome viewer only loses its tab, since ShowWelcome needs it again.
    if (viewer == nullptr || viewer == welcome) {
        return;
    }
    viewer->hide();
    if (!viewer->IsLoadFinished()) {
        viewer->Stop();
    }
    viewer->DeleteWhenLoaded();
}

void CFileViewerMgr::RemoveAllBut(QWidget* kept) {
    // Runs backwards because a removal shifts the later tabs down: with four tabs, taking out 3
    // leaves 0 to 2 where they were. A null kept removes them all.
    for (int i = count() - 1; i >= 0; --i) {
        if (widget(i) != kept) {
            safeRemove(i);
        }
    }
}

void CFileViewerMgr::CloseAll() {
    {
        // Without the blocker, each removal could make a neighbour current and apply the settings
        // to a tab about to go. It also swallows the signal for the welcome tab, hence the
        // explicit ApplySettings afterwards.
        const QSignalBlocker blocker(this);
        while (count() > 0) {
            safeRemove(0);
        }
        ShowWelcome();
    }
    ApplySettings(currentIndex());
}

void CFileViewerMgr::onCloseViewer(int index) {
    // The welcome tab has no close button, but a middle click on it still arrives here.
    if (ViewerAt(0) == welcome) {
        return;
    }
    safeRemove(index);
    if (count() == 0) {
        ShowWelcome();
    }
}

// The index may be -1 for a point beside the tabs, which gives null. The entries that work on the
// path itself are added only for a result of library 0 that the source does not report as inside a
// container.
QMenu* CFileViewerMgr::TabMenu(int index) {
    CFileViewer* clicked = ViewerAt(index);
    if (clicked == nullptr || clicked == welcome) {
        return nullptr;
    }
    const QString path = tabBar()->tabData(index).toString();
    const uint libraryId = clicked->property("remoteLibraryId").toUInt();
    const bool member = source->IsInContainer(CDocFile::MakeFileId(path), libraryId);
    auto* menu = new QMenu(this);
    connect(menu->addAction(ListText(kCloseAll)), &QAction::triggered, this,
            &CFileViewerMgr::CloseAll);
    // The tab can close while the menu is open, so the entry checks that its viewer still exists.
    QPointer<CFileViewer> kept(clicked);
    connect(menu->addAction(ListText(kCloseOthers)), &QAction::triggered, this, [this, kept] {
        if (kept) {
            const QSignalBlocker blocker(this);
            RemoveAllBut(kept);
        }
    });
    if (libraryId == 0 && !member) {
        AddFileEntries(menu, path);
    }
    return menu;
}

void CFileViewerMgr::AddFileEntries(QMenu* menu, const QString& path) {
    // For "C:\docs\a.txt" cut is 7, the name "a.txt" and the folder "C:\docs". Without a separator
    // cut is -1, and name and folder are both the whole path.
    const int cut = path.lastIndexOf(QDir::separator());
    const QString name = path.mid(cut + 1);
    const QString folder = cut < 0 ? path : path.left(cut);
    menu->addSeparator();
    connect(menu->addAction(ListText(kOpenFile)), &QAction::triggered, this,
            [path] { UtilGui::OpenFile(path); });
    connect(menu->addAction(QIcon(QStringLiteral(":/ICO/Resources/browse_32.png")),
                            ListText(kShowInFolder)),
            &QAction::triggered, this, [path] { UtilGui::ShowInFileManager(path); });
    menu->addSeparator();
    for (const auto& [id, text] :
         {std::pair{kCopyName, name}, std::pair{kCopyFolder, folder}, std::pair{kCopyPath, path}}) {
        // The lambda takes its own copy of the text, because the list the loop runs over is gone
        // by the time the entry is chosen.
        connect(menu->addAction(ListText(id)), &QAction::triggered, this,
                [copied = text] { QApplication::clipboard()->setText(copied); });
    }
    menu->addSeparator();
}

void CFileViewerMgr::onShowTabbarContextMenu(const QPoint& point) {
    if (point.isNull()) {
        return;
    }
    // exec runs an event loop in which the manager, the menu's parent, may be deleted together
    // with the menu. The pointer is then null and the delete does nothing.
    QPointer<QMenu> menu(TabMenu(tabBar()->tabAt(point)));
    if (menu) {
        menu->exec(tabBar()->mapToGlobal(point));
        delete menu;
    }
}

bool CFileViewerMgr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabBar() && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        const int index = tabBar()->tabAt(press->pos());
        if (press->button() == Qt::MiddleButton && index >= 0) {
            press->accept();
            onCloseViewer(index);
            // The press is not passed on, as the tab under it may just have been removed. Other
            // buttons, and middle clicks beside the tabs, go to the base class.
            return true;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

void CFileViewerMgr::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier && delta != 0) {
        // One step for each event, whatever its size: a delta of 120 and one of 240 both give 1. A
        // purely horizontal turn has a delta of 0 and is ignored.
        Zoom(delta < 0 ? -1 : 1);
    }
}
