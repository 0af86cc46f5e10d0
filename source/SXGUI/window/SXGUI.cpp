// The main window: construction, widget tree, wiring and the calls it answers.
#include "window/SXGUI.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItem>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "DocFile.h"
#include "MyTrack/HistoryController.h"
#include "desktop/Appearance.h"
#include "desktop/FileOperations.h"
#include "desktop/IndexControl.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/ListTexts.h"
#include "filetypes/QCheckableComboBox.h"
#include "filetypes/QComboBoxEx.h"
#include "filetypes/Theme.h"
#include "front/MsgLoop.h"
#include "front/MsgLoopGlobal.h"
#include "front/RpcServerGUI.h"
#include "front/RpcServerSDK.h"
#include "front/SearchMgr.h"
#include "grpc/ShareServer.h"
#include "http/HttpLimits.h"
#include "librarymgr/LibraryManagerDialog.h"
#include "log/Logger.h"
#include "preview/FileViewerMgr.h"
#include "preview/WaitingSpinnerWidget.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/AdvSearchGuide.h"
#include "window/BookmarkActions.h"
#include "window/BoxReloadGate.h"
#include "window/CommandLineHelp.h"
#include "window/DirBoxFiller.h"
#include "window/ExportCommand.h"
#include "window/ExtBoxFiller.h"
#include "window/FileActions.h"
#include "window/FileMenu.h"
#include "window/HelpMenu.h"
#include "window/IndexActions.h"
#include "window/IndexStatBar.h"
#include "window/IndexStoreActions.h"
#include "window/InputEvents.h"
#include "window/InputHistory.h"
#include "window/MsgBoxPresenter.h"
#include "window/NewWindowSearch.h"
#include "window/SearchEndLog.h"
#include "window/SearchInputs.h"
#include "window/SearchMgrShutdown.h"
#include "window/SearchStart.h"
#include "window/ServiceInstallCheck.h"
#include "window/ServiceStartQuestion.h"
#include "window/SnippetToolTip.h"
#include "window/ToolMenu.h"
#include "window/TranslatorDock.h"
#include "window/TrayHost.h"
#include "window/TreeWidget.h"
#include "window/UpdateCheck.h"
#include "window/UsageEvents.h"
#include "window/ViewHistory.h"
#include "window/ViewMenu.h"
#include "window/WindowIcons.h"
#include "window/WindowSettingNames.h"
#include "window/WindowState.h"
#include "window/WorkerThreadCount.h"

namespace {

// Goes into the window title between the application's display name and kReleaseTag; see
// SetupThemeAndSize. An application called App shows "App 1.3.2398 OCR".
constexpr char kVersion[] = "1.3.2398";
constexpr char kReleaseTag[] = "OCR";
// Tied to the switch in FillText: its default case passes exactly this many arguments. Raising the
// number without adding cases would let the extra arguments through the cut and then lose them in
// the default case.
constexpr int kMaxMessageArgs = 5;
// In pixels. The style sheets of the search-type box and of each box that goes through SetupCombo
// take their row height from here, so the lists stay alike.
constexpr int kComboItemHeight = 26;
// A quit whose event loop still runs after this long ends the process.
constexpr int kForcedQuitMs = 5000;
// The exit code of that forced end: it did not end cleanly.
constexpr int kForcedQuitCode = 1;

// The search-type box's entries in their order.
struct SearchTypeEntry {
    // Looked up with ListText when initToolBar fills the box.
    int textId;
    // Stored as the item's data, so a reader of the box can get the type without relying on the
    // entry's position.
    SearchType type;
    // Handed to CTheme::GetIcon in ApplyTheme, again at each change of theme that calls it; the
    // icon itself is not kept here.
    int iconRole;
};
// The position in this table is also the item's index in the box: initToolBar adds the entries in
// this order and ApplyTheme sets the icon of item i from entry i. An entry put into the box from
// elsewhere, ahead of these, would shift the icons.
constexpr SearchTypeEntry kSearchTypeEntries[] = {{1123, SEARCH_PHRASE, PhraseSearch},
                                                  {1258, SEARCH_OPERATOR, OperatorSearch},
                                                  {1388, SEARCH_REGEX, RegexSearch}};

}  // namespace

// Makes only the helpers that need no widget. The life of the window then runs in steps: Init
// builds the widgets and fetches the search manager, StartLoading starts the manager's thread,
// onLoadIndexFinish opens the services once that thread ends, and onQuit or the destructor stops
// the workers. Slots that use widgets, menus or the search manager rely on Init having run.
CSXGUI::CSXGUI(bool bStartHidden, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_bStartHidden(bStartHidden) {
    m_pMsgLoop = new CMsgLoop(this, this);
    m_pSearchStart = std::make_unique<CSearchStart>(*this);
    m_pInputEvents = std::make_unique<CInputEvents>(*this);
    m_pMsgBoxes = std::make_unique<CMsgBoxPresenter>(this);
    m_pTray = new CTrayHost(*this);
    // Before any network probe of the window; the destructor releases it.
    curl_global_init(CURL_GLOBAL_ALL);
}

// Takes the window apart in the reverse direction of its start: first whatever can still call in,
// then the shared pieces that must not die with the widget tree. After an onQuit the second
// StopWorkers finds its server pointers already null, and resetting or deleting those does
// nothing.
CSXGUI::~CSXGUI() {
    // Its handlers call the search manager, which StopWorkers ends.
    m_shareServer.reset();
    StopWorkers();
    // The index bar is process-wide: it outlives this window's widget tree.
    if (auto* bar = statusBar()->findChild<CIndexStatBar*>()) {
        // Both steps are needed: removeWidget only takes the bar out of the layout and hides it,
        // while setParent(nullptr) ends the ownership. A bar that still had a parent would be
        // deleted with the status bar, and CIndexStatBar::Instance is shared by the process.
        statusBar()->removeWidget(bar);
        bar->setParent(nullptr);
    }
    // Pairs with the curl_global_init of the constructor; libcurl counts these calls, so each
    // window must make exactly one of each. It comes after StopWorkers so that the workers ended
    // there are done first.
    curl_global_cleanup();
}

// The order matters: the saved state is applied to widgets, so they have to exist. Call it once,
// before StartLoading or StartRpcService, which both use the search manager that BuildUi fetches.
void CSXGUI::Init() {
    BuildUi();
    RestoreWindowState();
}

bool CSXGUI::RestoreWindowState() {
    CWindowState(*this).Restore();
    return true;
}

void CSXGUI::onSaveCurentHistory() {
    CWindowState(*this).SaveHistory();
}

void CSXGUI::onSaveCurentWidgetStat() {
    CWindowState(*this).SaveWidgetStat();
}

void CSXGUI::onExport() {
    CExportCommand::Run(this, m_treeResult,
                        {m_qstrLastPattern, m_qstrLastDir, m_nSearchType, m_bInverse});
}

// The handshake is built from m_pSearchMgr, so this belongs after Init. The window is the
// service's parent, yet StopWorkers deletes it by hand, because it has to end before the search
// manager does and not with the other children.
void CSXGUI::StartRpcService() {
    m_pRpcServerGui = new CRpcServerGUI(this, CRpcServerGUI::ManagerHandshake(m_pSearchMgr), this);
    m_pRpcServerGui->Start();
}

// Starts everything that runs beside the window and returns without waiting for it. The results
// come back as signals: the install check in OnInstallChecked, the loaded indexes in
// onLoadIndexFinish. Each of these is connected before its thread or check starts, so a very quick
// end is not missed.
void CSXGUI::StartLoading() {
    SetupOpenMpThreads();
    m_pInstallCheck = new CServiceInstallCheck(this);
    connect(m_pInstallCheck, &CServiceInstallCheck::finished, this, &CSXGUI::OnInstallChecked);
    m_pInstallCheck->Start();
    m_nSearchType = CInputHistory::StoredSearchType();
    onReloadExts();
    onReloadDrives();
    // The entry for all names: its text is what the user sees, while "*" under kComboFilterRole is
    // the filter behind it. ApplyTheme finds the entry again by that "*", so the two places must
    // keep the same value. The count is taken after the insert, so count() - 1 is the entry just
    // added.
    m_comboName->addItem(CTheme::Instance()->GetIcon(AllNames), ListText(1395));
    m_comboName->setItemData(m_comboName->count() - 1, ListText(1396), Qt::ToolTipRole);
    m_comboName->setItemData(m_comboName->count() - 1, QStringLiteral("*"), kComboFilterRole);
    m_dtStart = QDateTime::currentDateTime();
    // Ahead of the next connect on purpose or not, this fixes the order of the slots: the
    // spinner's stop is connected to the thread's end first and so runs before onLoadIndexFinish.
    StartSpinner();
    // The signal comes from the manager's thread and the window lives on the UI thread, so the
    // slot is queued and runs on the UI thread. UniqueConnection keeps a second StartLoading from
    // running the slot twice for one end.
    connect(m_pSearchMgr, &QThread::finished, this, &CSXGUI::onLoadIndexFinish,
            Qt::UniqueConnection);
    m_pSearchMgr->Start(m_pMsgLoop);
    // Made now, listening once the indexes have loaded.
    m_sdkServer = QSharedPointer<CRpcServerSDK>(CRpcServerSDK::Instance(),
                                                [](CRpcServerSDK* server) { server->Release(); });
    // The connection made in initMenuFile is queued: the check does not run here but from the
    // event loop, once this method has returned. True marks it as the automatic check, as opposed
    // to one the user asked for.
    emit msgCheckUpdate(true);
    connect(m_pSearchMgr, &CSearchMgr::msgReloadDrive, this, &CSXGUI::onReloadDrives,
            Qt::UniqueConnection);
}

void CSXGUI::StartSpinner() {
    m_pSpinner = new CWaitingSpinnerWidget(this, true, false);
    m_pSpinner->SetText(ListText(1109));
    m_pSpinner->ApplyDefaultStyle(m_nUiStyle == 2);
    connect(m_pSearchMgr, &QThread::finished, m_pSpinner, &CWaitingSpinnerWidget::stop);
    m_pSpinner->start();
}

// An installed service needs no word. Otherwise the text goes to the log as well as into a message
// box, so the log shows the state even when nobody sees the box.
void CSXGUI::OnInstallChecked(bool installed) {
    if (installed) {
        return;
    }
    SX_LOG(ListText(1013));
    m_pMsgBoxes->Show(1013, true, 1012);
}

// Runs on the UI thread after the loading thread has ended. The boxes are filled and the inputs
// restored before m_bIndexLoaded is set and announced, so a listener of msgLoadIndexInish finds
// the remembered folder, name and type in place. The servers come last, when there is something to
// answer with.
void CSXGUI::onLoadIndexFinish() {
    // The end of a loading that quitting stopped: nothing is searched or served.
    if (m_bQuitting) {
        return;
    }
    if (m_bStartHidden) {
        hide();
    }
    // The libraries are known only now.
    onReloadDrives();
    // onSearchFilter toggles the panel, so it may be called only while the panel is hidden;
    // without that test a panel the user has already opened would be closed. RestoreInputs stands
    // first in the condition because it must run in either case.
    if (RestoreInputs() && m_widgetFilter->isHidden()) {
        onSearchFilter();
    }
    m_bIndexLoaded = true;
    m_pSearchMgr->StartCheckTimer();
    emit msgLoadIndexInish();
    StartSdkServer();
    UpdateShareServer();
    const CUsageEvents::StartFacts facts{m_nUiStyle, m_fileViwerDockWdg != nullptr, m_bStartHidden,
                                         m_nPreviewCount, m_nSearchCount};
    // The facts above hold copies of the counters, so clearing them here does not change what was
    // reported. When DailyStart answers false the counters stay and go on adding up until a later
    // start is reported.
    if (CUsageEvents::DailyStart(facts)) {
        m_nSearchCount = 0;
        m_nPreviewCount = 0;
    }
}

// Whether a folder, name or extension choice was remembered.
bool CSXGUI::RestoreInputs() {
    // The pattern is restored, but its answer is left out of the result: only the folder, the name
    // and the extensions sit in the filter panel, and the result decides whether that panel opens.
    CInputHistory::Restore(m_comboPattern, kSettingPatternHistory, kSettingLastPattern, true);
    bool remembered =
        CInputHistory::Restore(m_comboDir, kSettingDirHistory, kSettingLastDir, false);
    // The call stands to the left of the ||. Written as "remembered || Restore(...)" a remembered
    // folder would end the evaluation early and the names would never be restored. The extension
    // line below keeps the same order for the same reason.
    remembered =
        CInputHistory::Restore(m_comboName, kSettingNameHistory, kSettingLastName, false) ||
        remembered;
    remembered = CInputHistory::RestoreExtSelection(m_comboExt) || remembered;
    m_nSearchType = CInputHistory::StoredSearchType();
    CInputHistory::SelectSearchType(m_comboSearchType, m_nSearchType);
    return remembered;
}

// A null pointer means StartLoading has not run or StopWorkers has released the server already;
// there is then nothing to start.
void CSXGUI::StartSdkServer() {
    if (m_sdkServer.isNull()) {
        return;
    }
    m_sdkServer->SetIndexSyncPath(
        [](const QString& folder) { return UtilGui::IndexSyncPath(folder, true); });
    // The server works on a back end that belongs to the search manager. That is why StopWorkers
    // lets go of the server before it shuts the manager down.
    m_sdkServer->Start(&m_pSearchMgr->SdkBackEnd(), HttpServerPort());
}

// Called after loading and again after the library manager wrote its file. The server object is
// made at the first call and kept, and each call gives it the full current list, not the changes.
// A failed start is only told in the status bar; the next call tries again with the list of that
// time.
void CSXGUI::UpdateShareServer() {
    if (m_shareServer == nullptr) {
        m_shareServer = std::make_unique<CShareServer>(m_pSearchMgr);
    }
    QList<LibraryInfo> libraries;
    m_pSearchMgr->GetLibraries(libraries);
    if (m_shareServer->Update(libraries) == CShareServer::StartFailed) {
        statusBar()->showMessage(ListText(1475));
    }
}

// The dialog is made once and reused, so its list is read afresh before each showing. When it
// reports that nothing was written, the method stops there and neither libraries nor servers are
// touched.
void CSXGUI::onActLibrayMgr() {
    if (m_pLibraryMgr == nullptr) {
        m_pLibraryMgr = new CLibraryManagerDialog(this);
    }
    m_pLibraryMgr->LoadLibraries();
    m_pLibraryMgr->exec();
    if (!m_pLibraryMgr->FileWritten()) {
        return;
    }
    // The manager reads the libraries first, because both steps below ask it for them: the folder
    // box through its reload and the share server through GetLibraries. In the other order they
    // would still get the old list.
    m_pSearchMgr->LoadLibraries();
    onReloadDrives();
    UpdateShareServer();
}

// Only a request: the gate decides when the box is refilled and may hold the refill back, for
// example while the popup is open. Code after this call must not count on the new entries.
void CSXGUI::onReloadExts() {
    m_pExtReload->Request();
}

void CSXGUI::onReloadDrives() {
    m_pDirReload->Request();
}

// Reached through CMsgLoopGlobal, and only while the window is not quitting: StopWorkers cuts that
// connection before m_pSearchMgr becomes null, so the pointer is used here without a test.
void CSXGUI::onIndexChanged() {
    m_pSearchMgr->Flush();
    onReloadExts();
    onReloadDrives();
    m_bForceSearch = true;
    EndSyncNotices();
}

// Clears each place where the syncing notice can linger: a box held back for later, the text now
// in the status bar, and the text kept for later display. The status texts are compared as a
// whole, so any other message, such as the end of a search, is left as it is.
void CSXGUI::EndSyncNotices() {
    if (m_pMsgBoxes->DropHeld(kTextSyncingIndexMsg)) {
        SX_LOG(QStringLiteral("Index syncing has ended: its held message is dropped."));
    }
    const QString syncing = WordText(kTextIndexSyncing, {});
    const QString ready = WordText(kTextIndexReady, {});
    if (statusBar()->currentMessage() == syncing) {
        statusBar()->showMessage(ready);
    }
    // Needed besides the visible text: onStatusbarChange puts m_qstrLastStatus back whenever the
    // bar falls empty, and the outdated syncing text would return after the next menu hint.
    if (m_qstrLastStatus == syncing) {
        m_qstrLastStatus = ready;
    }
}

// Must run before anything requests a reload, since onReloadExts and onReloadDrives use the gates
// without a test. The filler is made first because the gate's function calls it.
void CSXGUI::ConnectReloads() {
    m_pExtFiller = std::make_unique<CExtBoxFiller>(m_comboExt);
    m_pExtReload = new CBoxReloadGate(
        m_comboExt, [this] { m_pExtFiller->Reload(); }, this);
    m_pDirReload = new CBoxReloadGate(
        m_comboDir,
        [this] {
            QList<LibraryInfo> libraries;
            if (m_pSearchMgr == nullptr) {
                return;  // a reload held back by an open popup, run after the quit
            }
            // A failed answer may leave entries in the list; they are dropped, so the box is
            // rebuilt from the indexed volumes alone rather than from a doubtful list. The
            // libraries are asked for when the reload runs, not when it was requested, so a
            // held-back reload still uses the current state.
            if (!m_pSearchMgr->GetLibraries(libraries)) {
                libraries.clear();
            }
            m_nFixedDirItems =
                CDirBoxFiller::Rebuild(m_comboDir, libraries, CDirBoxFiller::IndexedVolumes());
        },
        this);
    CMsgLoopGlobal* relay = CMsgLoopGlobal::Instance();
    connect(relay, &CMsgLoopGlobal::msgReloadExts, this, &CSXGUI::onReloadExts);
    connect(relay, &CMsgLoopGlobal::msgIndexChanged, this, &CSXGUI::onIndexChanged);
}

// The threads that report into the window end before its members go: the
// programming interface's work, the local service, the search manager's loading
// and searches.
void CSXGUI::StopWorkers() {
    // Set before any thread is stopped: ending the loading thread emits its finished signal, and
    // onLoadIndexFinish must see the flag and return. The message box slots and the service
    // question test it too.
    m_bQuitting = true;
    // An index change announced after the quit (the status bar still polls) must
    // not reach a search manager that is gone.
    disconnect(CMsgLoopGlobal::Instance(), nullptr, this, nullptr);
    // The deleter given in StartLoading calls Release instead of delete, so this lets go of the
    // shared server instance without destroying it directly.
    m_sdkServer.reset();
    delete m_pRpcServerGui;
    m_pRpcServerGui = nullptr;
    // The pointer is cleared only when the shutdown reports success, and the result list is told
    // first so that it does not keep the old one. onSetStatus and the folder reload test for null
    // because they can still be called afterwards.
    if (CSearchMgrShutdown::Run(m_pSearchMgr, this)) {
        m_treeResult->SetSearchMgr(nullptr);
        m_pSearchMgr = nullptr;
    }
}

// kLiteralText marks a message without a text of its own: the first argument is the whole message
// and is not searched for place markers. With no argument at all, value(0) gives an empty string
// instead of failing.
QString CSXGUI::WordText(qint32 textId, const QStringList& args) {
    return textId == kLiteralText ? args.value(0) : FillText(ListText(textId), args);
}

QString CSXGUI::FillText(const QString& text, const QStringList& args) {
    // One pass: a "%2" inside an argument (a file name) stays as it is.
    const QStringList a = args.mid(0, kMaxMessageArgs);
    // The overloads with several strings replace all markers at once. Take "%1 moved to %2" with
    // "a%2.txt" and "b": the result is "a%2.txt moved to b". Chained single calls would fill the
    // marker in the file name too and give "ab.txt moved to b".
    switch (a.size()) {
        case 0:
            return text;
        case 1:
            return text.arg(a[0]);
        case 2:
            return text.arg(a[0], a[1]);
        case 3:
            return text.arg(a[0], a[1], a[2]);
        case 4:
            return text.arg(a[0], a[1], a[2], a[3]);
        // Reached with exactly five strings, as the list was cut above: of seven arguments the
        // first five are used and the last two are ignored.
        default:
            return text.arg(a[0], a[1], a[2], a[3], a[4]);
    }
}

// The order is binding. initToolBar and BuildFilterPanel make the boxes whose icons ApplyTheme
// sets, and ApplyTheme runs inside BuildLeftColumn. The preview and the search manager must exist
// before the connections and menus, which store pointers to both. A new step belongs after
// whatever it reads.
void CSXGUI::BuildUi() {
    SetupThemeAndSize();
    initToolBar();
    m_treeResult = new CTreeWidget(this, this);
    BuildFilterPanel();
    QWidget* left = BuildLeftColumn();
    m_pInputs = std::make_unique<CSearchInputs>(m_comboPattern, m_comboDir, m_comboName, m_comboExt,
                                                m_comboSearchType);
    BuildPreview();
    m_splitter = new QSplitter(this);
    m_splitter->setContentsMargins(2, 0, 2, 0);
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_mainWndViewer);
    m_splitter->setStretchFactor(0, 45);
    m_splitter->setStretchFactor(1, 55);
    // The same share at the start: the list's wide header would take it all.
    m_splitter->setSizes({width() * 45 / 100, width() * 55 / 100});
    // Dragging the handle stops at the minimum size of each side, so neither the list nor the
    // preview can be pushed out of sight.
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    statusBar()->showMessage(ListText(1008));
    // Before the Connect methods: ConnectSignals and ConnectInputs hand this pointer on as it is
    // at that moment, and would pass on an unset one if they ran first.
    m_pSearchMgr = CSearchMgr::Instance();
    m_treeResult->SetSearchMgr(m_pSearchMgr);
    ConnectSignals();
    ConnectInputs();
    AddShortcuts();
    ConnectGlobalRelay();
    ConnectSearchRelay();
    ConnectReloads();
    initMenuFile();
    BuildStatusBar();
    initTray();
}

void CSXGUI::initTray() {
    m_pTray->Init();
}

void CSXGUI::SetupThemeAndSize() {
    // The style kept is the one SetTheme returns, which need not be the one asked for. It is set
    // first because the later building steps and the spinner read m_nUiStyle.
    m_nUiStyle = CTheme::Instance()->SetTheme(UtilGui::GetSavedTheme());
    // Holds for the whole application: a drag that follows Qt's setting begins only after the
    // mouse has moved 128 pixels with the button down, so a slightly shaky click on a row stays a
    // click.
    QApplication::setStartDragDistance(128);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Seventy percent of the width and eighty of the height, in whole numbers with the division
    // first. A 1920 by 1080 screen gives 1344 by 864; with a width of 1366 the remainder is
    // dropped early, 136 * 7 = 952.
    resize(screen.width() / 10 * 7, screen.height() / 10 * 8);
    m_qstrTitle = QStringLiteral("%1 %2 %3")
                      .arg(QGuiApplication::applicationDisplayName(), kVersion, kReleaseTag);
    setWindowTitle(m_qstrTitle);
    setWindowIcon(QIcon(QStringLiteral(":/ICO/SXGUI.ico")));
}

// Makes the tool bar with its first buttons and the search-type box. The box is only added to the
// bar at the end of initMenuFile, so that it stands behind the buttons the menus add. The object
// name is a key: the menu methods find the bar by it.
void CSXGUI::initToolBar() {
    QToolBar* toolBar = addToolBar(QStringLiteral("Toolbar"));
    toolBar->setObjectName(QStringLiteral("Toolbar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    m_pViewHistory = new CViewHistory(*this);
    m_pViewHistory->Build(toolBar);
    toolBar->addAction(CreateHistoryController());
    toolBar->addSeparator();
    m_comboSearchType = new QComboBox(this);
    m_comboSearchType->setObjectName(QStringLiteral("m_comboSearchType"));
    // The default delegate of a combo box does not follow style sheet rules for its items; with a
    // styled delegate the row height set below takes effect. SetupCombo does the same for the
    // other boxes.
    m_comboSearchType->setItemDelegate(new QStyledItemDelegate(m_comboSearchType));
    m_comboSearchType->setIconSize(QSize(24, 24));
    m_comboSearchType->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item{height:%1px;}").arg(kComboItemHeight));
    // Their icons follow the style in force (ApplyTheme).
    for (const SearchTypeEntry& entry : kSearchTypeEntries) {
        m_comboSearchType->addItem(ListText(entry.textId), static_cast<int>(entry.type));
    }
    // Connected only after the box is filled. The first entry added to an empty box becomes
    // current and emits this signal, and the slot uses m_pToolMenu, which initMenuTool makes much
    // later.
    connect(m_comboSearchType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CSXGUI::onComBoxSearchTypeChanged);
}

QAction* CSXGUI::CreateHistoryController() {
    m_pHistory = new CHistoryController(this);
    connect(m_pHistory, &CHistoryController::msgShowFile, this, &CSXGUI::OnHistoryShowFile);
    auto* history =
        new QAction(QIcon(QStringLiteral(":/ICO/Resources/history.svg")), ListText(1437), this);
    history->setObjectName(QStringLiteral("act1437"));
    history->setStatusTip(ListText(1437));
    history->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    connect(history, &QAction::triggered, this, &CSXGUI::onActHistory);
    return history;
}

void CSXGUI::onActHistory() {
    m_pHistory->ShowHistory();
}

// The history never names a file that is gone; an empty path opens nothing.
void CSXGUI::OnHistoryShowFile(const QString& qstrFilePath, const QString& qstrPattern) {
    if (qstrFilePath.isEmpty() || m_fileViewerMgr == nullptr) {
        return;
    }
    // A history entry carries a path and no id from a result row, so the id is made from the path.
    // The pattern is the one stored with the entry, while the search type is the window's present
    // one.
    m_fileViewerMgr->OpenFile(CDocFile::MakeFileId(qstrFilePath), qstrFilePath, qstrPattern,
                              m_nSearchType, false, 0);
}

// The menu bar in its order (file, edit, tool, help) and the toolbar's buttons,
// the search-type box last.
void CSXGUI::initMenuFile() {
    // Works because initToolBar has given the bar this name. The file menu is built before the
    // file actions and the tool menu before the help menu, which settles the order in the menu bar
    // as well as that of the buttons.
    auto* toolBar = findChild<QToolBar*>(QStringLiteral("Toolbar"));
    m_pFileMenu = std::make_unique<CFileMenu>(*this);
    m_pFileMenu->Build(toolBar);
    initMenuView();
    CSearchMgr* mgr = m_pSearchMgr;
    m_pFileActions = std::make_unique<CFileActions>(CFileActions::Host{
        this, m_treeResult,
        [mgr](qint64 fileId, QString& path) { return mgr->GetFilePath(fileId, path, true, 0); },
        [mgr](uint library) { return mgr->IsRemoteLibrary(library); },
        [this] { onCrrentItemChanged(m_treeResult->currentItem(), nullptr); }});
    initMenuTool();
    initMenuLibray();
    initMenuAbout();
    toolBar->addWidget(m_comboSearchType);
    connect(this, &CSXGUI::msgCheckUpdate, this, &CSXGUI::onActUpdate, Qt::QueuedConnection);
}

// Making the box editable comes first for the callers' sake: only an editable box has a line edit,
// and BuildSearchRow and ConnectInputs use lineEdit() without a test.
void CSXGUI::SetupCombo(QComboBox* combo) {
    combo->setEditable(true);
    combo->setMinimumWidth(60);
    combo->setMinimumHeight(22);
    combo->setMaxVisibleItems(15);
    combo->setItemDelegate(new QStyledItemDelegate(combo));
    combo->setIconSize(QSize(24, 24));
    combo->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item{height:%1px;}").arg(kComboItemHeight));
}

void CSXGUI::BuildSearchRow(QVBoxLayout* column) {
    m_comboPattern = new QComboBoxEx(this);
    m_comboPattern->setObjectName(QStringLiteral("m_comboPattern"));
    SetupCombo(m_comboPattern);
    m_comboPattern->lineEdit()->setPlaceholderText(ListText(1001));
    m_btnSearch = new QPushButton(ListText(1002), this);
    m_btnSearch->setObjectName(QStringLiteral("m_btnSearch"));
    m_btnSearch->setMinimumWidth(60);
    m_btnSearch->setMaximumWidth(120);
    m_btnFilter = new QPushButton(this);
    m_btnFilter->setObjectName(QStringLiteral("m_btnFilter"));
    m_btnFilter->setFixedSize(22, 22);
    m_btnFilter->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; border: 0px; text-align: center;}"));
    // The buttons have no icons until this call. It may run here only because the search-type box
    // and the filter boxes were made earlier; the preview is not there yet, and ApplyTheme allows
    // for that.
    ApplyTheme();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 1, 0, 2);
    row->setAlignment(Qt::AlignVCenter);
    row->setSpacing(5);
    row->addWidget(m_comboPattern, 1);
    row->addSpacing(5);
    row->addWidget(m_btnSearch);
    row->addWidget(m_btnFilter);
    column->addLayout(row);
}

void CSXGUI::BuildFilterPanel() {
    m_widgetFilter = new QWidget;
    m_widgetFilter->setObjectName(QStringLiteral("m_widgetFilter"));
    m_comboDir = new QComboBoxEx(this);
    m_comboName = new QComboBoxEx(this);
    m_comboExt = new QCheckableComboBox(this);
    m_comboDir->setObjectName(QStringLiteral("m_comboDir"));
    m_comboName->setObjectName(QStringLiteral("m_comboName"));
    m_comboExt->setObjectName(QStringLiteral("m_comboExt"));
    for (QComboBox* combo : {m_comboDir, m_comboName, static_cast<QComboBox*>(m_comboExt)}) {
        SetupCombo(combo);
    }
    // An editable box brings a completer of its own, which would change the typed folder or name
    // to a listed one. It has to go after SetupCombo, since the completer belongs to the line edit
    // made there.
    m_comboDir->setCompleter(nullptr);
    m_comboName->setCompleter(nullptr);
    auto* form = new QFormLayout(m_widgetFilter);
    form->setSpacing(1);
    form->setContentsMargins(2, 2, 2, 2);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(ListText(1204), m_comboDir);
    form->addRow(ListText(1472), m_comboName);
    form->addRow(ListText(1205), m_comboExt);
    // Hidden explicitly, so showing the window does not bring the panel up with it. It opens
    // through onSearchFilter, from the button or when onLoadIndexFinish restored a choice.
    m_widgetFilter->hide();
}

QWidget* CSXGUI::BuildLeftColumn() {
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("leftColumn"));
    auto* column = new QVBoxLayout(left);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    BuildSearchRow(column);
    column->addWidget(m_widgetFilter);
    column->addWidget(m_treeResult);
    return left;
}

// The viewer sits in a main window of its own because only a main window can take docks. It is
// made without a parent and goes to the splitter in BuildUi, which then owns it.
void CSXGUI::BuildPreview() {
    m_mainWndViewer = new QMainWindow;
    m_mainWndViewer->setObjectName(QStringLiteral("m_mainWndViewer"));
    QString floating;
    // A missing setting and "0" give the fixed preview; any other stored value, "1" for instance,
    // gives the dock.
    if (GetSettingValue(kSettingFloatPreview, floating) && floating != QLatin1String("0")) {
        BuildPreviewDock();
        return;
    }
    m_fileViewerMgr = new CFileViewerMgr(m_mainWndViewer, m_pMsgLoop);
    m_mainWndViewer->setCentralWidget(m_fileViewerMgr);
}

// The viewer becomes the dock's widget here, not the central widget. A non-null m_fileViwerDockWdg
// is also how onLoadIndexFinish reports that the preview floats.
void CSXGUI::BuildPreviewDock() {
    m_fileViwerDockWdg = new QDockWidget(QString(), m_mainWndViewer);
    m_fileViwerDockWdg->setObjectName(QStringLiteral("m_fileViwerDockWdg"));
    m_fileViewerMgr = new CFileViewerMgr(m_fileViwerDockWdg, m_pMsgLoop);
    m_fileViwerDockWdg->setWidget(m_fileViewerMgr);
    m_fileViwerDockWdg->setAllowedAreas(Qt::TopDockWidgetArea);
    // Movable and floatable, never closed: the window has no other way back to it.
    m_fileViwerDockWdg->setFeatures(QDockWidget::DockWidgetMovable |
                                    QDockWidget::DockWidgetFloatable);
    m_mainWndViewer->addDockWidget(Qt::TopDockWidgetArea, m_fileViwerDockWdg, Qt::Vertical);
}

void CSXGUI::BuildStatusBar() {
    statusBar()->setSizeGripEnabled(false);
    // The bar is shared by the process, and adding it makes the status bar its parent; the
    // destructor takes it out again for that reason.
    statusBar()->addPermanentWidget(CIndexStatBar::Instance(), 0);
}

void CSXGUI::ConnectSignals() {
    connect(m_btnFilter, &QPushButton::clicked, this, &CSXGUI::onSearchFilter);
    connect(statusBar(), &QStatusBar::messageChanged, this, &CSXGUI::onStatusbarChange);
    // Search threads report through SetStatus and SetStatusbar. Queued delivery moves the work
    // onto the UI thread and, for calls from the UI thread itself, lets the caller finish first.
    // It also means that a report can arrive late, which onSetStatus checks for.
    connect(this, &CSXGUI::msgSetStatus, this, &CSXGUI::onSetStatus, Qt::QueuedConnection);
    connect(this, &CSXGUI::msgSetStatusbar, this, &CSXGUI::onSetStatusbar, Qt::QueuedConnection);
    new CSearchEndLog(this, m_pSearchMgr);
}

void CSXGUI::ConnectGlobalRelay() {
    // With the window as context the function runs on the window's thread, so a message may be
    // sent from a worker, and the connection ends with the window.
    connect(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgShowMsgBox, this,
            [this](int nLangId, const QStringList& qslArg) { ShowGlobalMessage(nLangId, qslArg); });
}

void CSXGUI::ConnectSearchRelay() {
    CMsgLoopGlobal* relay = CMsgLoopGlobal::Instance();
    connect(relay, &CMsgLoopGlobal::msgSearch, this, qOverload<const QString&>(&CSXGUI::onSearch));
    connect(relay, &CMsgLoopGlobal::msgSearchNew, this, &CSXGUI::onSearchNew);
    connect(relay, &CMsgLoopGlobal::msgSearchAppend, this, &CSXGUI::onSearchAppend);
    connect(relay, &CMsgLoopGlobal::msgSearchAppendNew, this, &CSXGUI::onSearchAppendNew);
    connect(relay, &CMsgLoopGlobal::msgSearchAppendExclude, this, &CSXGUI::onSearchAppendExclude);
    // The folder is put into its box first, because the search that follows reads its inputs from
    // the boxes.
    connect(relay, &CMsgLoopGlobal::msgFilterByDir, this, [this](const QString& dir) {
        setSearchDir(dir);
        onSearch();
    });
}

void CSXGUI::ConnectInputs() {
    // Queued, so the search starts after the button has finished handling the click, not in the
    // middle of it.
    connect(m_btnSearch, &QPushButton::clicked, this, qOverload<>(&CSXGUI::onSearch),
            Qt::QueuedConnection);
    for (QComboBox* box :
         {m_comboPattern, m_comboDir, m_comboName, static_cast<QComboBox*>(m_comboExt)}) {
        // textEdited reports only what the user types. Text set by the program, such as a restored
        // history or setSearchPattern, does not come through here.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, &CSXGUI::onTextEdited);
    }
    // The typed folder is checked once its editing ends, not at every key.
    connect(m_comboDir->lineEdit(), &QLineEdit::editingFinished, this,
            &CSXGUI::onDirEditingFinished);
    for (QComboBox* box : {m_comboPattern, m_comboDir, m_comboName}) {
        // The cast holds because BuildSearchRow and BuildFilterPanel make these three as
        // QComboBoxEx. The extension box is of another class and is connected on its own below.
        connect(static_cast<QComboBoxEx*>(box), &QComboBoxEx::msgItemClick, this,
                &CSXGUI::onComBoxItemClick);
    }
    connect(m_comboExt, &QCheckableComboBox::msgItemClick, this, &CSXGUI::onComBoxItemClick);
    connect(m_treeResult, &QTreeWidget::currentItemChanged, this, &CSXGUI::onCrrentItemChanged);
    CSearchMgr* mgr = m_pSearchMgr;
    // The tip asks for the query each time through the function, so it follows the latest search
    // and not the one in force when this was connected.
    new CSnippetToolTip(
        m_treeResult,
        [this] {
            return CSnippetToolTip::Query{m_qstrLastPattern, m_nSearchType, m_bLastInverse};
        },
        [mgr](qint64 fileId, const QString& pattern, int type, QString& snippet, uint library) {
            return mgr->GetSnippet(fileId, pattern, type, snippet, library);
        });
}

void CSXGUI::AddShortcuts() {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setAutoRepeat(false);
    // Escape takes the same way as the close button: close() sends a Close event, and event()
    // decides between the tray and quitting.
    connect(escape, &QShortcut::activated, this, &QWidget::close, Qt::QueuedConnection);
    // Return on the main block and Enter on the number pad are separate keys in Qt, so each needs
    // its own shortcut. Without auto repeat a held key starts one search, not a row of them.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* search = new QShortcut(QKeySequence(key), this);
        search->setAutoRepeat(false);
        connect(search, &QShortcut::activated, this, qOverload<>(&CSXGUI::onSearch),
                Qt::QueuedConnection);
    }
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_D), this), &QShortcut::activated, this,
            &CSXGUI::onAltD);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            &CSXGUI::onCtrlF);
}

// Can be called again at any time to redraw the icons for the style in force. The first call comes
// from BuildSearchRow, when the preview and the entry for all names do not exist; both are
// therefore tested here.
void CSXGUI::ApplyTheme() {
    const CTheme* theme = CTheme::Instance();
    m_btnFilter->setIcon(theme->GetIcon(ThemeIconRole::More));
    m_btnSearch->setIcon(theme->GetIcon(SearchButton));
    DrawWindowIcons(this);
    for (int i = 0; i < int(std::size(kSearchTypeEntries)); ++i) {
        m_comboSearchType->setItemIcon(i, theme->GetIcon(kSearchTypeEntries[i].iconRole));
    }
    const int allNames = m_comboName->findData(QStringLiteral("*"), kComboFilterRole);
    if (allNames >= 0) {  // added once loading starts
        m_comboName->setItemIcon(allNames, theme->GetIcon(AllNames));
    }
    if (m_fileViewerMgr) {  // built after the search row, which applies the theme first
        m_fileViewerMgr->SetTheme(m_nUiStyle);
    }
}

void CSXGUI::ShowGlobalMessage(int nLangId, const QStringList& qslArg) {
    if (!m_bQuitting) {
        m_pMsgBoxes->ShowText(nLangId, WordText(nLangId, qslArg), m_bStartHidden);
    }
}

void CSXGUI::OnResultRows(const QList<CSearchHit>& rows) {
    m_treeResult->AddRows(rows);
}

void CSXGUI::SetStatus(const quint32& status) {
    emit msgSetStatus(status);
}

// The text is looked up and filled on the calling thread, so what waits in the queue is a finished
// string and not an id with arguments.
void CSXGUI::SetStatusbar(const UiText& text) {
    emit msgSetStatusbar(WordText(text.id, text.args));
}

// True says only that the request was passed on; what the search finds comes later through
// OnResultRows. The same goes for the other requests answered with true below.
bool CSXGUI::SearchInFolder(const QString& qstrPath) {
    m_pSearchStart->InFolder(qstrPath);
    return true;
}

bool CSXGUI::SearchWithOptions(const QString& qstrKey, const QString& qstrPath,
                               const QString& qstrName, const QString& qstrExts, int nSearchType) {
    m_pSearchStart->WithOptions(qstrKey, qstrPath, qstrName, qstrExts, nSearchType);
    return true;
}

bool CSXGUI::ShowWindow() {
    onShowFromTray();
    return true;
}

// Takes the way round through the relay, which leads back to ShowGlobalMessage on the window's
// thread, so this can be called from a thread that must not touch widgets.
void CSXGUI::ShowMessageBox(int nLangId, const QStringList& qslArg) {
    emit CMsgLoopGlobal::Instance()->msgShowMsgBox(nLangId, qslArg);
}

// The list may call this on a thread of its own, so it uses no member and no widget of the window.
// Anything added here has to keep to that.
void CSXGUI::OpenFile(const QString& path) {
    UtilGui::OpenFile(path);
}

void CSXGUI::ShowInFileManager(const QString& path) {
    UtilGui::ShowInFileManager(path);
}

void CSXGUI::PutFilesOnClipboard(const QStringList& paths, bool cut) {
    if (cut) {
        UtilGui::CutFilesToClipboard(paths);
    } else {
        UtilGui::CopyFilesToClipboard(paths);
    }
}

QAction* CSXGUI::LocationAction() {
    return m_pFileMenu->LocationAction();
}

QList<QAction*> CSXGUI::FileActions() {
    return m_pFileMenu->ContextActions();
}

void CSXGUI::onSearchFilter() {
    // isHidden tells the panel's own state, where isVisible would also be false while the whole
    // window is hidden. So the toggle is right even for a window started in the tray.
    m_widgetFilter->setVisible(m_widgetFilter->isHidden());
}

// Only status 0, the end of a search, is handled; other values are ignored. The null test covers a
// report that was queued before the quit and delivered after it.
void CSXGUI::onSetStatus(const quint32& status) {
    if (status != 0 || m_pSearchMgr == nullptr) {
        return;
    }
    // The end of a search that a newer one replaced, queued before it was: the
    // list waits for the end of the newer search.
    if (m_pSearchMgr->Counter().IsRunning()) {
        return;
    }
    m_treeResult->onShow();
    m_treeResult->SetStatus(status);
    m_treeResult->setSortingEnabled(true);
    // Kept so that onStatusbarChange can bring the search's message back after a menu hint has
    // replaced and then cleared it.
    m_qstrLastStatus = statusBar()->currentMessage();
    const int searchTime = m_pSearchMgr != nullptr ? m_pSearchMgr->GetSearchTime() : 0;
    CUsageEvents::SearchFinished(m_treeResult->topLevelItemCount(), searchTime, m_nSearchType);
}

void CSXGUI::onCloseMsgBox(const qint32& langId) {
    m_pMsgBoxes->Close(langId);
}

void CSXGUI::onShowMsgBox(const qint32& nLangId, const bool& bForce) {
    if (!m_bQuitting) {
        m_pMsgBoxes->Show(nLangId, bForce);
    }
}

// No question is put when the window started hidden or is quitting; the answer is then no, and the
// caller goes on without the service being started from here.
bool CSXGUI::onAskForStartSrv() {
    if (m_bStartHidden || m_bQuitting) {
        return false;
    }
    return CServiceStartQuestion::Ask();
}

// A Close event never reaches QMainWindow. Ignoring it leaves the window alive for the tray;
// otherwise it stays accepted and onQuit runs. Each other event goes on to the base class, Show
// included, after the held message boxes have been scheduled.
bool CSXGUI::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        if (m_pTray->CloseToTray()) {
            event->ignore();
        } else {
            onQuit();
        }
        return true;
    }
    if (event->type() == QEvent::Show && m_pMsgBoxes->HasHeld()) {
        // After the window is up: the boxes are its children.
        QTimer::singleShot(0, this, [this] { m_pMsgBoxes->ShowHeld(); });
    }
    return QMainWindow::event(event);
}

void CSXGUI::onQuit() {
    // StopWorkers sets the flag, so a second request, for example a close while quitting, ends
    // here and nothing is saved or stopped twice.
    if (m_bQuitting) {
        return;
    }
    // Saving comes first: both calls write settings, and the settings are released further down.
    onSaveCurentHistory();
    onSaveCurentWidgetStat();
    // No thread may report into the window or read settings once they are gone.
    StopWorkers();
    ReleaseSettings();
    SX_LOG(QStringLiteral("Serlix quit."));
    // Outside any event loop there is nothing to end, and nothing could hold the
    // process up; a quit then would end every later loop at once.
    if (QThread::currentThread()->loopLevel() == 0) {
        return;
    }
    // Started before quit() so that the deadline already runs when the loop is asked to end. If
    // the process leaves in time the timer simply goes with the window; if a loop is still turning
    // after about five seconds, onCloseTimeout ends the process.
    QTimer::singleShot(kForcedQuitMs, Qt::CoarseTimer, this, &CSXGUI::onCloseTimeout);
    QCoreApplication::quit();
}

void CSXGUI::onCloseTimeout() {
    SX_LOG(QStringLiteral("Serlix did not quit in time and ends now."));
    // _Exit neither flushes the C streams nor runs destructors or exit handlers. Flushing them
    // first keeps the output buffered there, and whatever else needs saving must already have been
    // saved in onQuit.
    std::fflush(nullptr);
    std::_Exit(kForcedQuitCode);
}

void CSXGUI::onSetStatusbar(const QString& text) {
    statusBar()->showMessage(text);
}

void CSXGUI::onStatusbarChange(const QString& text) {
    // The bar reports an empty text when a hint goes away. Showing the kept message emits the same
    // signal again, this time with text, and this test ends the round there.
    if (text.isEmpty() && !m_qstrLastStatus.isEmpty()) {
        statusBar()->showMessage(m_qstrLastStatus);
    }
}

void CSXGUI::onShowFromTray() {
    m_pTray->ShowFromTray();
}

// The running search is cancelled before the list is emptied. The kept status is cleared before
// the bar changes, so onStatusbarChange has no old search message to put back. It needs a live
// search manager and is not meant for the time after a quit.
void CSXGUI::StopSearchAndClear() {
    m_pSearchMgr->Cancel(m_pSearchMgr->GetSearchId());
    m_treeResult->ClearResults();
    m_qstrLastStatus.clear();
    statusBar()->showMessage(QStringLiteral(" "));
}

QString CSXGUI::GetFilterDir() {
    return m_pInputs->FilterDir();
}

QString CSXGUI::GetFilterName() {
    return m_pInputs->FilterName();
}

QString CSXGUI::GetFilterExts() {
    return m_pInputs->FilterExts();
}

void CSXGUI::onSearch() {
    m_pSearchStart->Search();
}

void CSXGUI::onSearch(const QString& qstr) {
    // An empty text starts nothing and leaves the pattern in the box alone. Otherwise the text
    // goes into the box first, and the search then runs as if the user had typed it.
    if (!qstr.isEmpty()) {
        setSearchPattern(qstr);
        onSearch();
    }
}

void CSXGUI::onSearchNew(const QString& qstr) {
    m_pSearchStart->SearchNew(qstr);
}

void CSXGUI::onSearchAppend(const QString& qstr) {
    m_pSearchStart->Append(qstr);
}

void CSXGUI::onSearchAppendNew(const QString& qstr) {
    m_pSearchStart->AppendNew(qstr);
}

void CSXGUI::onSearchAppendExclude(const QString& qstr) {
    m_pSearchStart->AppendExclude(qstr);
}

bool CSXGUI::setSearchPattern(const QString& qstrKey) {
    return m_pInputs->SetPattern(qstrKey);
}

bool CSXGUI::setSearchDir(const QString& qstrPath) {
    return m_pInputs->SetDir(qstrPath);
}

bool CSXGUI::setSearchName(const QString& qstrName) {
    return m_pInputs->SetName(qstrName);
}

bool CSXGUI::setSearchExts(const QString& qstrExt) {
    return m_pInputs->SetExts(qstrExt);
}

bool CSXGUI::setSearchType(int nSearchType) {
    // The type shows in two places, the tool menu and the box, and both are set here to keep them
    // alike. The menu is tested because it is made later than the box.
    if (m_pToolMenu != nullptr) {
        m_pToolMenu->CheckSearchType(nSearchType);
    }
    return m_pInputs->SetType(nSearchType);
}

void CSXGUI::onComBoxItemClick(QStandardItem* item) {
    // sender() names the box only while this runs as a slot of a direct connection. Called as a
    // plain function it would give null, and the handler could not tell the boxes apart.
    m_pInputEvents->ItemClicked(qobject_cast<QComboBox*>(sender()), item);
}

void CSXGUI::onTextEdited(const QString& qstrPattern) {
    m_pInputEvents->TextEdited(qstrPattern);
}

void CSXGUI::onDirEditingFinished() {
    m_pInputEvents->DirEditingFinished();
}

void CSXGUI::onItemClicked(QTreeWidgetItem* item, int /*column*/) {
    m_pInputEvents->ResultOpened(item);
}

void CSXGUI::onCrrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/) {
    m_pInputEvents->CurrentResultChanged(current);
}

void CSXGUI::onAltD() {
    m_pInputEvents->FocusPattern();
}

void CSXGUI::onCtrlF() {
    m_pInputEvents->FocusPattern();
}

// The index actions are made first, because the store and the tool menu keep references to them.
// The tool menu is built before the translator asks it for its action. The slots below that
// forward to these objects can be used only from here on.
void CSXGUI::initMenuTool() {
    m_pIndexActions = new CIndexActions(*this);
    m_pIndexStore = std::make_unique<CIndexStoreActions>(*this, *m_pIndexActions);
    m_pToolMenu = new CToolMenu(*this, *m_pIndexActions);
    m_pToolMenu->Build();
    m_pTranslator = new CTranslatorDock(*this, m_pToolMenu->TranslateAction());
}

void CSXGUI::onSystemTray(bool isChecked) {
    m_pToolMenu->SystemTrayToggled(isChecked);
}

void CSXGUI::onActIndexMgr() {
    m_pIndexActions->IndexManager();
}

void CSXGUI::onActSetFont() {
    m_pToolMenu->ChooseFont();
}

void CSXGUI::onActIndexPath() {
    m_pIndexStore->MoveIndexFolder();
}

void CSXGUI::onActManulUpdateMenu() {
    m_pIndexActions->PopUpSyncMenu();
}

void CSXGUI::onActManulUpdateAll() {
    m_pIndexActions->SyncAll();
}

void CSXGUI::onActManulUpdateFolder() {
    m_pIndexActions->SyncFolder();
}

void CSXGUI::onActSrvCtl(QAction* entry) {
    m_pIndexActions->ServiceEntryChosen(entry);
}

void CSXGUI::onActUiStyle(QAction* entry) {
    m_pToolMenu->StyleChosen(entry);
}

void CSXGUI::onActLanguage(QAction* entry) {
    m_pToolMenu->LanguageChosen(entry);
}

void CSXGUI::onActSearchType(QAction* entry) {
    m_pToolMenu->SearchTypeChosen(entry);
}

void CSXGUI::onActScheduleIndex(QAction* entry) {
    m_pIndexActions->ScheduleChosen(entry);
}

void CSXGUI::onActFitDpi(bool isChecked) {
    m_pToolMenu->FitDpiToggled(isChecked);
}

void CSXGUI::onRebuildIndex() {
    m_pIndexStore->Rebuild();
}

void CSXGUI::onActAutoStart(bool isChecked) {
    m_pToolMenu->AutoStartToggled(isChecked);
}

void CSXGUI::onContentMenu(bool on) {
    m_pToolMenu->ContextMenuToggled(on);
}

void CSXGUI::onMenuIdxServShow() {
    m_pIndexActions->ServiceMenuAboutToShow();
}

void CSXGUI::onMenuIndexMgrShow() {
    m_pIndexActions->IndexMenuAboutToShow();
}

bool CSXGUI::rpcSyncSchedule() {
    return m_pIndexActions->SyncSchedule();
}

void CSXGUI::onActNewSearch() {
    CNewWindowSearch::Start({QStringLiteral("/ns")});
}

// Cut and copy go to the list, which handles the same keys itself. The remaining file commands go
// to m_pFileActions, which gets the paths through the functions given in initMenuFile.
void CSXGUI::onActCut() {
    m_treeResult->onCtrlX();
}

void CSXGUI::onActCopy() {
    m_treeResult->onCtrlC();
}

void CSXGUI::onActExplorer() {
    m_pFileActions->Explorer();
}

void CSXGUI::onActDelete() {
    m_pFileActions->Delete();
}

void CSXGUI::onActDeleteAll() {
    m_pFileActions->DeleteAll();
}

void CSXGUI::onActMoveToFolder() {
    m_pFileActions->MoveToFolder();
}

void CSXGUI::onActCopyToFolder() {
    m_pFileActions->CopyToFolder();
}

void CSXGUI::enableFileOpAction(bool enable) {
    m_pFileMenu->EnableFileActions(enable);
}

void CSXGUI::onActAdvSearchGuide() {
    if (m_pAdvSearchGuide == nullptr) {
        // Made at the first use and kept. It gets functions instead of values, so each showing can
        // read the pattern, folder and extensions of the latest search. A finished query is put
        // into the box and the type switched to operators before the search starts, as the search
        // reads both.
        m_pAdvSearchGuide = new CAdvSearchGuide(
            this, {[this] { return m_qstrLastPattern; }, [this] { return m_qstrLastDir; },
                   [this] { return m_qstrLastExts; },
                   [this](const QString& query) {
                       setSearchPattern(query);
                       setSearchType(SEARCH_OPERATOR);
                       onSearch();
                   }});
    }
    m_pAdvSearchGuide->exec();
}

void CSXGUI::initMenuLibray() {
    // The viewer is passed as a pointer, so BuildPreview has to come first. Pattern and search
    // type are passed as functions, because they change with each search.
    m_pBookmarks = std::make_unique<CBookmarkActions>(
        CBookmarkActions::Host{this, m_fileViewerMgr, [this] { return m_qstrLastPattern; },
                               [this] { return m_nSearchType; }});
    CBookmarkActions::BuildMenu(*this, findChild<QToolBar*>(QStringLiteral("Toolbar")));
}

void CSXGUI::onActAddBookmark() {
    m_pBookmarks->AddBookmark();
}

void CSXGUI::onActBookmarkMgr() {
    m_pBookmarks->ShowManager();
}

void CSXGUI::initMenuAbout() {
    CHelpMenu::Build(*this, findChild<QToolBar*>(QStringLiteral("Toolbar")));
}

void CSXGUI::onActHelp() {
    CHelpMenu::ShowFeedback();
}

void CSXGUI::onActAbout() {
    CHelpMenu::ShowAbout();
}

void CSXGUI::onActCmdHelp() {
    ShowCommandLineHelp();
}

void CSXGUI::onActAdvSearchHelp() {
    CHelpMenu::ShowAdvSearchHelp();
}

void CSXGUI::onActApiHelp() {
    CHelpMenu::ShowApiHelp();
}

void CSXGUI::onActUpdate(bool bAuto) {
    CUpdateCheck::Run(bAuto);
}

void CSXGUI::onActOnlineManual() {
    CHelpMenu::OpenOnlineManual();
}

void CSXGUI::initMenuView() {
    m_pViewMenu = new CViewMenu(*this);
    m_pViewMenu->Build(findChild<QToolBar*>(QStringLiteral("Toolbar")));
}

void CSXGUI::onActWrap(bool on) {
    m_pViewMenu->WrapToggled(on);
}

// The argument is a direction: 1 is one step larger, -1 one step smaller, and 0 goes back to the
// normal size.
void CSXGUI::onActZoomIn() {
    m_pViewMenu->Zoom(1);
}

void CSXGUI::onActZoomOut() {
    m_pViewMenu->Zoom(-1);
}

void CSXGUI::onActZoomReset() {
    m_pViewMenu->Zoom(0);
}

void CSXGUI::onActIsPreview(bool bShow) {
    m_pViewMenu->PreviewToggled(bShow);
}

void CSXGUI::onActIsPreviewFloat(bool bFloat) {
    m_pViewMenu->PreviewFloatToggled(bFloat);
}

void CSXGUI::onActSetResultColumn(bool bShow) {
    // One slot serves all column entries; the action that sent the signal tells which column is
    // meant.
    m_pViewMenu->ResultColumnToggled(qobject_cast<QAction*>(sender()), bShow);
}

void CSXGUI::onAboutToShowMenuResultColumn() {
    m_pViewMenu->ColumnMenuAboutToShow(qobject_cast<QMenu*>(sender()));
}

void CSXGUI::onActShowTextLineNumber(bool isChecked) {
    m_pViewMenu->LineNumbersToggled(isChecked);
}

void CSXGUI::onActSingleViwer(bool isChecked) {
    m_pViewMenu->SingleViewerToggled(isChecked);
}

void CSXGUI::onActShowTextSnippet(bool isChecked) {
    m_pViewMenu->TextSnippetToggled(isChecked);
}

void CSXGUI::onPreviewFloat(bool floating) {
    m_pViewMenu->PreviewFloated(floating);
}

void CSXGUI::onActIsTranslate(bool bShow) {
    // Two senders share this slot. The second argument is true when the dock itself reported the
    // change and false when it came from elsewhere, such as the menu action, so the handler can
    // tell the two apart.
    m_pTranslator->Toggle(bShow, qobject_cast<QDockWidget*>(sender()) != nullptr);
}

void CSXGUI::onDoTranslate(const QString& text) {
    m_pTranslator->Translate(text);
}

void CSXGUI::onSystemTrayIcon(QSystemTrayIcon::ActivationReason reason) {
    m_pTray->Activated(reason);
}

void CSXGUI::onCallTray() {
    m_pTray->CallTray();
}

void CSXGUI::onActSetTrayHotkey() {
    m_pTray->SetHotkey();
}

void CSXGUI::fixActBackForwardStat() {
    m_pViewHistory->FixActions();
}

void CSXGUI::showViewRecord(int nIndex) {
    m_pViewHistory->Show(nIndex);
}

void CSXGUI::onActBack() {
    m_pViewHistory->Back();
}

void CSXGUI::onActForward() {
    m_pViewHistory->Forward();
}

void CSXGUI::onAboutToBackMenu() {
    m_pViewHistory->FillBackMenu();
}

void CSXGUI::onAboutToForwardMenu() {
    m_pViewHistory->FillForwardMenu();
}

void CSXGUI::onHistoryMenuItemClick(QAction* entry) {
    m_pViewHistory->MenuEntryChosen(entry);
}

void CSXGUI::addFileViweRecord(CFileViewerMgr::ViewerInfo record) {
    m_pViewHistory->Add(record);
}

void CSXGUI::onComBoxSearchTypeChanged(int iIndex) {
    // Fires for changes made by the program too, for example when RestoreInputs selects the stored
    // type, and not only for the user's choice.
    m_pToolMenu->SearchTypeBoxChanged(iIndex);
}
