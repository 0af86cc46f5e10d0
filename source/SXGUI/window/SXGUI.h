// The search program's main window: the hub of its user interface. It builds the
// search row, the filter panel, the result list, the preview pane and the status
// bar (Init), and is the target of everything worker code reports (IUiCallBack),
// of the local JSON-RPC service (IGuiRpcWindow) and of the result list
// (IResultListHost). The program entry makes exactly one, calls Init, shows it and
// keeps it until the event loop ends.
//
// Threads: IUiCallBack may be called from any thread: rows go to the result list's
// own locked pending list and the two status calls become queued signals, so their
// slots run on the main thread in the order of the calls. Everything else runs on
// the main thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <memory>

#include "front/GuiRpcWindow.h"
#include "front/UiCallBack.h"
#include "preview/FileViewerMgr.h"
#include "window/ResultListHost.h"

class CAdvSearchGuide;
class CBookmarkActions;
class CBoxReloadGate;
class CExtBoxFiller;
class CIndexActions;
class CLibraryManagerDialog;
class CIndexStoreActions;
class CFileActions;
class CFileMenu;
class CHistoryController;
class CInputEvents;
class CMsgBoxPresenter;
class CMsgLoop;
class CRpcServerGUI;
class CRpcServerSDK;
class CSearchInputs;
class CSearchMgr;
class CSearchStart;
class CServiceInstallCheck;
class CShareServer;
class CToolMenu;
class CTranslatorDock;
class CTrayHost;
class CTreeWidget;
class CViewHistory;
class CViewMenu;
class CWaitingSpinnerWidget;
class QCheckableComboBox;
class QComboBox;
class QAction;
class QDockWidget;
class QPushButton;
class QSplitter;
class QStandardItem;
class QTreeWidgetItem;
class QVBoxLayout;

class CSXGUI : public QMainWindow,
               public IUiCallBack,
               public IGuiRpcWindow,
               public IResultListHost {
    Q_OBJECT

public:
    // bStartHidden: the program was started for the tray ("/a"); its messages
    // are then not shown.
    explicit CSXGUI(bool bStartHidden, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~CSXGUI() override;

    // Builds the widgets and the wiring, then restores the saved window state;
    // once, before the window is shown.
    void Init();
    // The result list's header, the splitter, the geometry and the counters as
    // saved when the program last quit (CWindowState); always true.
    bool RestoreWindowState();
    void ApplyTheme();
    // The start-up once the window is shown: the local JSON-RPC service, then the
    // search manager's loading of the drive indexes with the spinner turning, the
    // service's install check, the input boxes' fixed entries and the HTTP
    // programming interface, which listens once loading has ended (its end:
    // onLoadIndexFinish, then msgLoadIndexInish).
    void StartRpcService();
    void StartLoading();
    bool IsIndexLoaded() const { return m_bIndexLoaded; }
    // The number of fixed entries at the top of the folder box.
    int FixedDirItems() const { return m_nFixedDirItems; }
    CMsgLoop* MsgLoop() const { return m_pMsgLoop; }

    // IUiCallBack (any thread).
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void SetStatus(const quint32& status) override;
    void SetStatusbar(const UiText& text) override;

    // IGuiRpcWindow. The searches put the request into the input boxes and search.
    bool SearchInFolder(const QString& qstrPath) override;
    bool SearchWithOptions(const QString& qstrKey, const QString& qstrPath, const QString& qstrName,
                           const QString& qstrExts, int nSearchType) override;
    bool ShowWindow() override;
    void ShowMessageBox(int nLangId, const QStringList& qslArg) override;

    // IResultListHost.
    void OpenFile(const QString& path) override;
    void ShowInFileManager(const QString& path) override;
    void PutFilesOnClipboard(const QStringList& paths, bool cut) override;
    QAction* LocationAction() override;
    QList<QAction*> FileActions() override;

    // Cancels the running search and empties the list and the status bar; the
    // cancelled search's late reports are dropped by the search manager.
    void StopSearchAndClear();
    // The restrictions a search takes from the filter boxes; "*" for none.
    QString GetFilterDir();
    QString GetFilterName();
    QString GetFilterExts();
    // The index has changed: the next search runs although it repeats the last.
    void ForceNextSearch() { m_bForceSearch = true; }
    // Searches for the documents that do not match (the tool menu's option).
    void SetInverse(bool bInverse) { m_bInverse = bInverse; }

    // The words of a front-end text: the language text of its id filled with its
    // arguments (FillText), or the literal text itself.
    static QString WordText(qint32 textId, const QStringList& args);
    // text with %1, %2... replaced by the first five arguments in one pass.
    static QString FillText(const QString& text, const QStringList& args);

protected:
    // Closing hides the window to the tray (CTrayHost) or quits; showing the window
    // shows the forced messages held while it was hidden.
    bool event(QEvent* event) override;

signals:
    void msgLoadIndexInish();
    void msgCheckUpdate(bool bAuto);
    void msgSetStatus(const quint32& status);
    void msgSetStatusbar(const QString& text);

public slots:
    bool setSearchPattern(const QString& qstrKey);
    bool setSearchDir(const QString& qstrPath);
    bool setSearchName(const QString& qstrName);
    bool setSearchExts(const QString& qstrExt);
    bool setSearchType(int nSearchType);
    void onSearch(const QString& qstr);
    void onSearchNew(const QString& qstr);
    void onSearchAppend(const QString& qstr);
    void onSearchAppendNew(const QString& qstr);
    void onSearchAppendExclude(const QString& qstr);

private slots:
    void onSearch();
    void onSearchFilter();
    void onReloadExts();
    void onReloadDrives();
    void onLoadIndexFinish();
    void onCloseTimeout();
    bool onAskForStartSrv();
    void onSetStatus(const quint32& status);
    void onCloseMsgBox(const qint32& langId);
    void onShowMsgBox(const qint32& nLangId, const bool& bForce = false);
    void onSetStatusbar(const QString& text);
    void onStatusbarChange(const QString& text);
    void onShowFromTray();
    void onComBoxItemClick(QStandardItem* item);
    void onTextEdited(const QString& qstrPattern);
    void onDirEditingFinished();
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onCrrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onAltD();
    void onCtrlF();
    // Saves the state, cancels the searches and waits (bounded) for their threads,
    // releases the settings store and ends the event loop.
    void onQuit();
    void onExport();
    void onSaveCurentHistory();
    void onSaveCurentWidgetStat();
    void onIndexChanged();
    // Runs the library manager; whenever it wrote the library file, the libraries,
    // the folder box and the remote-search server follow it.
    void onActLibrayMgr();
    // The tool menu (CToolMenu) and its index management (CIndexActions,
    // CIndexStoreActions).
    void initMenuTool();
    void onSystemTray(bool isChecked);
    void onActIndexMgr();
    void onActSetFont();
    void onActIndexPath();
    void onActManulUpdateMenu();
    void onActManulUpdateAll();
    void onActManulUpdateFolder();
    void onActSrvCtl(QAction* entry);
    void onActUiStyle(QAction* entry);
    void onActLanguage(QAction* entry);
    void onActSearchType(QAction* entry);
    void onActScheduleIndex(QAction* entry);
    void onActFitDpi(bool isChecked);
    void onRebuildIndex();
    void onActAutoStart(bool isChecked);
    void onContentMenu(bool on);
    void onMenuIdxServShow();
    void onMenuIndexMgrShow();
    bool rpcSyncSchedule();
    // The file and edit menus (CFileMenu, CFileActions) and the help menu (CHelpMenu).
    void onActNewSearch();
    void onActCut();
    void onActCopy();
    void onActExplorer();
    void onActDelete();
    void onActDeleteAll();
    void onActMoveToFolder();
    void onActCopyToFolder();
    void enableFileOpAction(bool enable);
    void onActAdvSearchGuide();
    void initMenuAbout();
    void onActHelp();
    void onActAbout();
    void onActCmdHelp();
    void onActAdvSearchHelp();
    void onActApiHelp();
    void onActUpdate(bool bAuto = false);
    void onActOnlineManual();
    // The library menu's bookmark entries (CBookmarkActions).
    void onActAddBookmark();
    void onActBookmarkMgr();
    // The view menu (CViewMenu).
    void initMenuView();
    void onActWrap(bool on);
    void onActZoomIn();
    void onActZoomOut();
    void onActZoomReset();
    void onActIsPreview(bool bShow);
    void onActIsPreviewFloat(bool bFloat);
    void onActSetResultColumn(bool bShow);
    void onAboutToShowMenuResultColumn();
    void onActShowTextLineNumber(bool isChecked);
    void onActSingleViwer(bool isChecked);
    void onActShowTextSnippet(bool isChecked);
    void onPreviewFloat(bool floating);
    // The translation panel (CTranslatorDock); onDoTranslate is the relay's.
    void onActIsTranslate(bool bShow);
    void onDoTranslate(const QString& text);
    // The tray icon and the global hot key (CTrayHost).
    void onSystemTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onCallTray();
    void onActSetTrayHotkey();
    // The toolbar's view history (CViewHistory) and search-type box (CToolMenu).
    void fixActBackForwardStat();
    void showViewRecord(int nIndex);
    void onActBack();
    void onActForward();
    void onAboutToBackMenu();
    void onAboutToForwardMenu();
    void onHistoryMenuItemClick(QAction* entry);
    void addFileViweRecord(CFileViewerMgr::ViewerInfo record);
    void onComBoxSearchTypeChanged(int iIndex);
    // The quick-history window (CHistoryController::ShowHistory).
    void onActHistory();

private:
    friend class CBookmarkActions;
    friend class CFileMenu;
    friend class CHelpMenu;
    friend class CIndexActions;
    friend class CIndexStoreActions;
    friend class CInputEvents;
    friend class CSearchStart;
    friend class CToolMenu;
    friend class CTranslatorDock;
    friend class CTrayHost;
    friend class CViewHistory;
    friend class CViewMenu;
    friend class CWindowState;

    void BuildUi();
    void SetupThemeAndSize();
    void initToolBar();
    void initTray();
    void initMenuFile();
    void initMenuLibray();
    void BuildSearchRow(QVBoxLayout* column);
    void BuildFilterPanel();
    QWidget* BuildLeftColumn();
    void BuildPreview();
    void BuildPreviewDock();
    void BuildStatusBar();
    void ConnectSignals();
    void ConnectGlobalRelay();
    void ConnectSearchRelay();
    void ConnectInputs();
    void AddShortcuts();
    void ShowGlobalMessage(int nLangId, const QStringList& qslArg);
    static void SetupCombo(QComboBox* combo);
    void StartSpinner();
    void ConnectReloads();
    // The index is complete: the status text and a box held for a hidden window
    // saying it is being updated no longer hold (an open box stays for the user).
    void EndSyncNotices();
    void OnInstallChecked(bool installed);
    bool RestoreInputs();
    void StartSdkServer();
    // Runs the remote-search server while a local library is shared; the status
    // bar says so when it cannot start. After loading and after each library Save.
    void UpdateShareServer();
    void StopWorkers();
    // Makes the history controller (a child of the window) and opens its files in
    // the preview; once, while the tool bar is built.
    // The history controller and the History action for the toolbar.
    QAction* CreateHistoryController();
    void OnHistoryShowFile(const QString& qstrFilePath, const QString& qstrPattern);

    bool m_bIndexLoaded = false;
    CMsgLoop* m_pMsgLoop = nullptr;
    CSearchMgr* m_pSearchMgr = nullptr;
    CRpcServerGUI* m_pRpcServerGui = nullptr;
    bool m_bForceSearch = false;
    bool m_bQuitting = false;
    int m_nFixedDirItems = 0;
    QComboBox* m_comboDir = nullptr;
    QComboBox* m_comboName = nullptr;
    QCheckableComboBox* m_comboExt = nullptr;
    QComboBox* m_comboPattern = nullptr;
    QWidget* m_widgetFilter = nullptr;
    QPushButton* m_btnSearch = nullptr;
    QPushButton* m_btnFilter = nullptr;
    int m_nUiStyle = 0;
    bool m_bStartHidden = false;
    int m_nPreviewCount = 0;
    int m_nSearchCount = 0;
    int m_nViewsPerSearch = 0;
    CTreeWidget* m_treeResult = nullptr;
    CFileViewerMgr* m_fileViewerMgr = nullptr;
    QMainWindow* m_mainWndViewer = nullptr;
    QDockWidget* m_fileViwerDockWdg = nullptr;
    QSplitter* m_splitter = nullptr;
    QComboBox* m_comboSearchType = nullptr;
    QMutex m_mutexSearch;
    bool m_bInverse = false;
    quint32 m_nLibraryId = 0;
    int m_nSearchType = 0;
    QString m_qstrLastExts;
    QString m_qstrLastDir;
    QString m_qstrLastName;
    QString m_qstrLastPattern;
    QString m_qstrLastType;
    // The inverse option of the last search (a repeat must match it too).
    bool m_bLastInverse = false;
    QString m_qstrLastStatus;
    QString m_qstrTitle;
    std::unique_ptr<CSearchInputs> m_pInputs;
    std::unique_ptr<CSearchStart> m_pSearchStart;
    std::unique_ptr<CInputEvents> m_pInputEvents;
    QDateTime m_dtStart;
    QSharedPointer<CRpcServerSDK> m_sdkServer;
    std::unique_ptr<CShareServer> m_shareServer;
    CLibraryManagerDialog* m_pLibraryMgr = nullptr;
    CWaitingSpinnerWidget* m_pSpinner = nullptr;
    CServiceInstallCheck* m_pInstallCheck = nullptr;
    std::unique_ptr<CExtBoxFiller> m_pExtFiller;
    CBoxReloadGate* m_pDirReload = nullptr;
    CBoxReloadGate* m_pExtReload = nullptr;
    // Owns m_setSilentMsg and the forced messages held while hidden.
    std::unique_ptr<CMsgBoxPresenter> m_pMsgBoxes;
    CIndexActions* m_pIndexActions = nullptr;
    std::unique_ptr<CIndexStoreActions> m_pIndexStore;
    CToolMenu* m_pToolMenu = nullptr;
    std::unique_ptr<CFileMenu> m_pFileMenu;
    std::unique_ptr<CFileActions> m_pFileActions;
    // Made on first use and kept: it shows the words the user left in it.
    CAdvSearchGuide* m_pAdvSearchGuide = nullptr;
    std::unique_ptr<CBookmarkActions> m_pBookmarks;
    CViewMenu* m_pViewMenu = nullptr;
    CViewHistory* m_pViewHistory = nullptr;
    CTrayHost* m_pTray = nullptr;
    CTranslatorDock* m_pTranslator = nullptr;
    // The previewed files' history; a child of the window, kept for its lifetime.
    CHistoryController* m_pHistory = nullptr;
};
