// Starting the main window's searches; see the header.
#include "window/SearchStart.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTimer>
#include <QVariantMap>

#include "analytics/GAnalytics.h"
#include "filetypes/ListTexts.h"
#include "filetypes/QCheckableComboBox.h"
#include "front/MsgLoop.h"
#include "front/SearchMgr.h"
#include "search/FilterList.h"
#include "window/IndexStatBar.h"
#include "window/InputEvents.h"
#include "window/NewWindowSearch.h"
#include "window/SXGUI.h"
#include "window/SearchInputs.h"
#include "window/SearchPattern.h"
#include "window/SearchRequest.h"
#include "window/TreeWidget.h"
#include "window/ViewHistory.h"

namespace {

// Searches given from outside are written into the window's boxes and then take the same path as a
// typed one: Search holds the lock, Run builds a request from the boxes, drops a repeat,
// dispatches it and records it. Dispatch stores the request in the window's m_qstrLast* fields;
// the repeat test, the append methods and the new-window searches read those, so they build on the
// last search handed over and not on what the boxes hold now.
constexpr int kTextTitle = 1016;
constexpr int kTextTooShort = 1017;
constexpr int kTextCharsRemoved = 1018;
constexpr int kTextOk = 1069;
constexpr int kTextNotLoaded = 1249;
constexpr int kTextBadRegex = 1390;
constexpr int kTextRegexEverywhere = 1393;
// The shortest pattern text 1017 names.
constexpr int kMinPatternLength = 2;
// Seven characters: the pattern, then the program's title.
constexpr char kTitleFormat[] = "%1 - %2";
// The inputs' histories are saved this long after a search starts.
constexpr int kHistorySaveDelayMs = 3800;

// A box of its own (no parent), as the search's other messages, with one button.
void ShowSearchMessage(const QString& text) {
    QMessageBox box(QMessageBox::Information, ListText(kTextTitle), text);
    box.setDefaultButton(box.addButton(ListText(kTextOk), QMessageBox::AcceptRole));
    box.exec();
}

void SendSearchEvent(const QVariantMap& keys) {
    GAnalytics::instance()->sendEvent(QStringLiteral("search"), keys);
}

// The type number becomes a character code, not a digit: type 4 is stored as U+0004. Values
// compared with m_qstrLastType must be made here too.
QString TypeChar(int searchType) {
    return QString(QChar(searchType));
}

}  // namespace

QString CSearchStart::Title(const QString& pattern, const QString& programTitle) {
    // The two-argument arg replaces both places in one pass, so a pattern that itself contains
    // "%2" stays intact.
    return QString::fromLatin1(kTitleFormat).arg(pattern, programTitle);
}

void CSearchStart::Search() {
    // Tried, never waited for: a second search from inside one of the message
    // boxes' event loops is dropped.
    if (!m_window.m_mutexSearch.tryLock()) {
        return;
    }
    // Run's early returns all come back here, so the unlock stands in one place; a return added
    // between tryLock and unlock would make later searches drop out silently.
    Run();
    m_window.m_mutexSearch.unlock();
}

void CSearchStart::Run() {
    if (!m_window.m_bIndexLoaded) {
        m_window.m_pMsgLoop->ShowMsgBox(kTextNotLoaded, true);
        return;
    }
    // A typed folder is checked when the search starts (Return never reaches the
    // box's own editing end).
    const QString missing = m_window.m_pInputs->TidyFolder();
    // The box already shows its placeholder by now, so going on would search without any folder
    // restriction.
    if (!missing.isEmpty()) {
        CInputEvents::ShowMissingFolder(missing);
        return;
    }
    m_window.m_btnSearch->setFocus();
    SearchRequest request;
    if (!ReadRequest(request)) {
        return;
    }
    // Set before the repeat test, so that a repeated search also puts its pattern back in the
    // title.
    m_window.setWindowTitle(Title(request.pattern, m_window.m_qstrTitle));
    if (IsRepeat(request)) {
        return;
    }
    Dispatch(request);
    AfterDispatch(request);
}

// On false the request may be partly filled and m_nSearchType already changed, so the caller must
// drop the request.
bool CSearchStart::ReadRequest(SearchRequest& request) {
    CSearchInputs& inputs = *m_window.m_pInputs;
    request.exts = inputs.FilterExts();
    request.dir = inputs.FilterDir();
    request.name = inputs.FilterName();
    request.libraryId = inputs.LibraryId();
    request.inverse = m_window.m_bInverse;
    const int chosenType = inputs.SearchType();
    m_window.m_nSearchType = chosenType;
    const CSearchPattern::Cleaned cleaned = CSearchPattern::Clean(inputs.Pattern(), chosenType);
    if (cleaned.problem == CSearchPattern::kInvalidRegex) {
        ShowSearchMessage(ListText(kTextBadRegex));
        return false;
    }
    // Tested before the empty case: a pattern of nothing but quotes brings up two messages, first
    // the removed characters, then the too short pattern.
    if (cleaned.removedChars) {
        ShowSearchMessage(ListText(kTextCharsRemoved));
    }
    if (cleaned.problem == CSearchPattern::kEmpty) {
        ShowSearchMessage(ListText(kTextTooShort).arg(kMinPatternLength));
        return false;
    }
    // A single character left after cleaning changes the type: "a" typed for a phrase search runs
    // as SEARCH_REGEX, and the window has to follow.
    if (cleaned.searchType != chosenType) {
        m_window.m_nSearchType = cleaned.searchType;
        m_window.setSearchType(cleaned.searchType);
    }
    request.pattern = cleaned.pattern;
    request.searchType = cleaned.searchType;
    // The box shows what is searched; a regular expression stays as typed.
    if (chosenType != SEARCH_REGEX) {
        // The chosen type decides, not the cleaned one, so a lone "." is shown as "\.". Left as
        // ".", it would match any character once read again as a regular expression.
        m_window.m_comboPattern->lineEdit()->setText(cleaned.pattern);
    }
    return true;
}

bool CSearchStart::IsRepeat(const SearchRequest& request) const {
    const CSXGUI& w = m_window;
    // An empty result list is never a repeat, so a search that found nothing can be run again at
    // once.
    if (w.m_treeResult->topLevelItemCount() == 0 || w.m_bForceSearch ||
        CIndexStatBar::Instance()->IsBusy() || w.m_qstrLastType != TypeChar(request.searchType)) {
        return false;
    }
    // The values follow the field order of SearchRequest; two swapped strings would still compile.
    // The type is taken from the request because it was already compared above.
    const SearchRequest last{w.m_qstrLastPattern, w.m_qstrLastDir,    w.m_qstrLastName,
                             w.m_qstrLastExts,    request.searchType, w.m_nLibraryId,
                             w.m_bLastInverse};
    return last == request;
}

void CSearchStart::Dispatch(const SearchRequest& request) {
    CSXGUI& w = m_window;
    // Cleared only at dispatch, so a forced search stopped by a bad pattern stays forced for the
    // next try.
    w.m_bForceSearch = false;
    w.m_pViewHistory->Clear();
    // Also with an empty list: a search still running without rows yet is
    // replaced, and the list's row timer starts again.
    w.StopSearchAndClear();
    // Each request field needs its stored counterpart here, or IsRepeat would compare with an
    // older search.
    w.m_qstrLastExts = request.exts;
    w.m_qstrLastDir = request.dir;
    w.m_qstrLastName = request.name;
    w.m_nLibraryId = request.libraryId;
    // A remote library's rows are another machine's files.
    w.enableFileOpAction(request.libraryId == 0 ||
                         !w.m_pSearchMgr->IsRemoteLibrary(request.libraryId));
    w.m_qstrLastPattern = request.pattern;
    w.m_qstrLastType = TypeChar(request.searchType);
    w.m_bLastInverse = request.inverse;
    if (request.libraryId == 0) {
        w.m_pSearchMgr->Search(request.pattern, request.dir, request.name, request.exts,
                               request.searchType, request.inverse);
        return;
    }
    // No folder is passed on: for a library search request.dir counts only in the repeat test and
    // the history.
    w.m_pSearchMgr->SearchLibrary(request.libraryId, request.pattern, request.name, request.exts,
                                  request.searchType, request.inverse, nullptr);
}

// Reached only after a dispatch, so repeats and refused patterns enter neither the history nor the
// search count.
void CSearchStart::AfterDispatch(const SearchRequest& request) {
    CSXGUI& w = m_window;
    w.m_pInputs->AddHistory(request.pattern, request.dir, request.name, w.m_nFixedDirItems);
    if (request.searchType == SEARCH_REGEX) {
        w.m_treeResult->setSortingEnabled(true);
        // A regular expression reads every stored text: suggest a narrower search.
        if (IsMatchAllPattern(request.dir) && IsMatchAllPattern(request.exts)) {
            ShowFilterPanel();
            w.m_pMsgLoop->ShowMsgBox(kTextRegexEverywhere, false);
        }
    }
    // The view count belongs to the time before this search, so it is sent before it is set to
    // zero below.
    SendSearchEvent({{QStringLiteral("from"), QStringLiteral("go")},
                     {QStringLiteral("views_per_search"), w.m_nViewsPerSearch}});
    ++w.m_nSearchCount;
    w.m_nViewsPerSearch = 0;
    // Late enough that typing on does not write the history at every search.
    QTimer::singleShot(kHistorySaveDelayMs, &w, &CSXGUI::onSaveCurentHistory);
}

void CSearchStart::ShowFilterPanel() {
    // isHidden asks about the panel's own state; isVisible would also be false for an open panel
    // while the window is in the tray.
    if (m_window.m_widgetFilter->isHidden()) {
        m_window.onSearchFilter();
    }
}

// Called after the search attempt whatever its outcome, so a refused or repeated search is
// reported too.
void CSearchStart::Finish(const char* from) {
    m_window.onShowFromTray();
    SendSearchEvent({{QStringLiteral("from"), QString::fromLatin1(from)}});
}

void CSearchStart::InFolder(const QString& path) {
    QString folder = path;
    folder.remove(QLatin1Char('"'));
    // Kept without the added separator, because a file path ending in one no longer passes the
    // isFile test below.
    const QString asTyped = folder;
    if (folder == QLatin1String("~")) {
        folder = QDir::homePath();
    } else {
        // "/tmp/" becomes "/tmp//" here; TidyFolder reduces the doubled separator when the search
        // starts.
        folder += QDir::separator();
    }
    QComboBox* box = m_window.m_comboDir;
    if (QFileInfo(folder).isDir()) {
        box->setEditText(folder);
    } else if (QFileInfo(asTyped).isFile()) {
        box->setEditText(QFileInfo(asTyped).filePath());
    } else {
        // A missing absolute folder left in the box would make TidyFolder stop the search.
        box->setEditText(box->count() < 2 ? QStringLiteral("*") : box->itemText(0));
    }
    ShowFilterPanel();
    // Without a pattern the folder is only prepared; Search would answer with the too short
    // message.
    if (!m_window.m_comboPattern->currentText().isEmpty()) {
        Search();
    }
    Finish("shell");
}

// The values reach the search only through the boxes, so they are set before Search, which cleans
// and checks them like typed input.
void CSearchStart::WithOptions(const QString& pattern, const QString& dir, const QString& name,
                               const QString& exts, int searchType) {
    m_window.setSearchPattern(pattern);
    m_window.setSearchDir(dir);
    m_window.setSearchName(name);
    m_window.setSearchExts(exts);
    m_window.setSearchType(searchType);
    ShowFilterPanel();
    Search();
    Finish("CMD");
}

void CSearchStart::Append(const QString& word) {
    if (word.isEmpty()) {
        return;
    }
    // A reference to the field that Dispatch overwrites, so it is used up before Search is called.
    const QString& last = m_window.m_qstrLastPattern;
    if (last.isEmpty()) {
        m_window.setSearchPattern(word);
    } else {
        // "cat" with the word "dog" gives (cat)&("dog"). The parentheses keep an earlier combined
        // pattern together when words are appended repeatedly.
        m_window.setSearchPattern(QStringLiteral("(%1)&(\"%2\")").arg(last, word));
        m_window.setSearchType(SEARCH_OPERATOR);
    }
    Search();
}

void CSearchStart::AppendExclude(const QString& word) {
    const QString& last = m_window.m_qstrLastPattern;
    if (word.isEmpty() || last.isEmpty()) {
        return;
    }
    // "cat" without "dog" gives (cat) !"dog"; an exclusion needs an earlier pattern to take from,
    // hence the return above.
    m_window.setSearchPattern(QStringLiteral("(%1) !\"%2\"").arg(last, word));
    m_window.setSearchType(SEARCH_OPERATOR);
    Search();
}

void CSearchStart::SearchNew(const QString& pattern) {
    if (pattern.isEmpty()) {
        return;
    }
    // Folder and extensions come from the last dispatched search, while its name filter is not
    // passed on.
    CNewWindowSearch::Start(CNewWindowSearch::Arguments(pattern, m_window.m_qstrLastDir,
                                                        m_window.m_qstrLastExts, SEARCH_PHRASE));
}

void CSearchStart::AppendNew(const QString& word) {
    if (word.isEmpty()) {
        return;
    }
    const QString& last = m_window.m_qstrLastPattern;
    if (last.isEmpty()) {
        SearchNew(word);
        return;
    }
    // This window's last pattern stays as it is, so another word appended this way joins the same
    // base and not the new window's pattern.
    CNewWindowSearch::Start(CNewWindowSearch::Arguments(
        QStringLiteral("(%1)&(\"%2\")").arg(last, word), m_window.m_qstrLastDir,
        m_window.m_qstrLastExts, SEARCH_OPERATOR));
}
