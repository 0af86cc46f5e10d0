// One result's tab of the preview area; see the header.
#include "preview/FileViewer.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "FileTypeExt.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "preview/FileAttribute.h"
#include "preview/FileImageView.h"
#include "preview/FileSearchResults.h"
#include "preview/FileWordDensity.h"
#include "preview/SearchMgrTextSource.h"
#include "preview/TextViewer.h"
#include "settings/SettingAccess.h"

namespace {

// Text ids of the find bar, the lower tabs and the boxes.
constexpr int kFindPlaceholder = 1174;
constexpr int kMatchCaseTip = 1290;
constexpr int kWholeWordsTip = 1291;
constexpr int kRegexTip = 1292;
constexpr int kPrevHit = 1169;
constexpr int kNextHit = 1170;
constexpr int kHitsTab = 1309;
constexpr int kDensityTab = 1312;
constexpr int kPictureTab = 1337;
constexpr int kMissingTitle = 1049;
constexpr int kMissingText = 1252;
constexpr int kNotFoundTitle = 1100;
constexpr int kNotFoundText = 1172;
// The find edit is at least this high, its option icons this large.
constexpr int kFindEditHeight = 22;
constexpr int kFindIconSize = 20;
constexpr int kSplitterHandle = 3;

// Counts one load for its scope: a wait that may run nested event loops.
class CLoadScope {
public:
    explicit CLoadScope(CFileViewer* viewer) : viewer(viewer) { viewer->BeginLoad(); }
    ~CLoadScope() { viewer->EndLoad(); }
    // A copy would call EndLoad a second time for one BeginLoad and let the count reach zero while
    // a wait is still running.
    CLoadScope(const CLoadScope&) = delete;
    CLoadScope& operator=(const CLoadScope&) = delete;

private:
    CFileViewer* viewer;
};

}  // namespace

CFileViewer::CFileViewer(QWidget* parent, CMsgLoop* msgLoop, int stretchPercent, bool isWelcome)
    : QWidget(parent), source(std::make_shared<CSearchMgrTextSource>()) {
    setObjectName(QStringLiteral("CFileViewer"));
    QWidget* upper = BuildUpperPart(msgLoop);
    QWidget* lower = BuildLowerPart();
    attribute = new CFileAttribute(this);
    attribute->hide();
    BuildSplitter(upper, lower, stretchPercent, isWelcome);
    setProperty("isWelcome", isWelcome);
    // Mirrors the count of loads: BeginLoad sets it false when the count leaves zero, and EndLoad
    // sets it true when the count is back there.
    setProperty("isLoadFinish", true);
    QString mode = QStringLiteral("1");
    GetSettingValue(QLatin1String(kSettingWordWrap), mode);
    SetWordWrap(int(mode.toUInt()));  // not a number: 0
    // Connected after the tabs exist, because adding the first tab to a QTabWidget emits
    // currentChanged, which would already run onMoreInfoChanged.
    Connect();
    if (isWelcome) {
        // The find bar is the edit's parent. The parts are built and then hidden, so the other
        // methods can use their pointers on a welcome page too.
        findEdit->parentWidget()->hide();
        lowerPane->hide();
    }
}

CFileViewer::~CFileViewer() = default;

QWidget* CFileViewer::BuildUpperPart(CMsgLoop* msgLoop) {
    auto* upper = new QWidget(this);
    auto* column = new QVBoxLayout(upper);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    textViewer = new CTextViewer(this, msgLoop);
    // The text view and this class share one source: the view reads text through it, and
    // ShowPicture asks it whether a result lies in a container.
    textViewer->SetTextSource(source);
    viewer = textViewer;
    column->addWidget(textViewer);
    column->addWidget(BuildFindBar());
    return upper;
}

QWidget* CFileViewer::BuildFindBar() {
    auto* bar = new QFrame(this);
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);
    findEdit = new QLineEdit(bar);
    findEdit->setPlaceholderText(ListText(kFindPlaceholder));
    findEdit->setMinimumHeight(kFindEditHeight);
    row->addWidget(findEdit);
    auto* options = new QToolBar(bar);
    options->setIconSize(QSize(kFindIconSize, kFindIconSize));
    matchCase = AddFindOption(options, QStringLiteral("[\u0410]"), kMatchCaseTip);
    wholeWords = AddFindOption(options, QStringLiteral("[\u2261]"), kWholeWordsTip);
    regularExpression = AddFindOption(options, QStringLiteral("[.*]"), kRegexTip);
    row->addWidget(options);
    const CTheme* icons = CTheme::Instance();
    prevButton = new QPushButton(icons->GetIcon(FindPrevious), ListText(kPrevHit), bar);
    prevButton->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Left));
    row->addWidget(prevButton);
    // Handed to NextHit and PrevHit as the label for the hit position; RunFind writes it directly
    // when the find text is empty.
    hitCounter = new QLabel(QStringLiteral(" "), bar);
    row->addWidget(hitCounter);
    nextButton = new QPushButton(icons->GetIcon(FindNext), ListText(kNextHit), bar);
    nextButton->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Right));
    row->addWidget(nextButton);
    return bar;
}

QAction* CFileViewer::AddFindOption(QWidget* bar, const QString& label, int toolTip) {
    auto* option = new QAction(label, bar);
    option->setToolTip(ListText(toolTip));
    option->setCheckable(true);
    bar->addAction(option);
    return option;
}

QWidget* CFileViewer::BuildLowerPart() {
    lowerPane = new QWidget(this);
    auto* column = new QVBoxLayout(lowerPane);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    lowerTabs = new QTabWidget(lowerPane);
    lowerTabs->setTabPosition(QTabWidget::South);
    lowerTabs->setTabShape(QTabWidget::Triangular);
    searchResults = new CFileSearchResults(this);  // the panes keep the viewer as their host
    wordDensity = new CFileWordDensity(this);
    lowerTabs->addTab(searchResults, QStringLiteral("\U0001F50D ") + ListText(kHitsTab));
    lowerTabs->addTab(wordDensity, QStringLiteral("\U0001F4CA ") + ListText(kDensityTab));
    column->addWidget(lowerTabs);
    return lowerPane;
}

void CFileViewer::BuildSplitter(QWidget* upper, QWidget* lower, int stretchPercent,
                                bool isWelcome) {
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(kSplitterHandle);
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    if (!isWelcome) {
        // The percentage is the upper part's share: 70 gives the factors 70 and 30. It has to lie
        // between 0 and 100, or one factor turns negative.
        splitter->setStretchFactor(0, stretchPercent);
        splitter->setStretchFactor(1, 100 - stretchPercent);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(splitter);
}

void CFileViewer::Connect() {
    connect(prevButton, &QPushButton::clicked, this, &CFileViewer::onPrev);
    connect(nextButton, &QPushButton::clicked, this, &CFileViewer::onNext);
    connect(findEdit, &QLineEdit::editingFinished, this, &CFileViewer::onFindEditFinish);
    for (QAction* option : {matchCase, wholeWords, regularExpression}) {
        connect(option, &QAction::toggled, this, &CFileViewer::onTypeFindChange);
    }
    connect(textViewer, &QPlainTextEdit::cursorPositionChanged, this,
            &CFileViewer::onCursorPosChanged);
    connect(searchResults, &CFileElementInfo::clearFindMarks, this, &CFileViewer::onFindMarks);
    connect(searchResults, &CFileElementInfo::hitActivated, this, &CFileViewer::onShowCursor);
    connect(lowerTabs, &QTabWidget::currentChanged, this, &CFileViewer::onMoreInfoChanged);
    connect(this, &CFileViewer::msgLoadText, wordDensity, &CFileElementInfo::onLoad);
    connect(this, &CFileViewer::msgLoadFile, attribute, &CFileElementInfo::onLoad);
    for (CFileElementInfo* pane :
         {static_cast<CFileElementInfo*>(wordDensity), static_cast<CFileElementInfo*>(attribute)}) {
        // A direct connection runs onPaneLoadFinish on the thread that emits the signal, so that
        // slot may do no more than post its work to this thread.
        connect(pane, &CFileElementInfo::loadFinish, this, &CFileViewer::onPaneLoadFinish,
                Qt::DirectConnection);
    }
    connect(splitter, &QSplitter::splitterMoved, this, &CFileViewer::onSplitterMoved);
    for (const auto& [keys, slot] : {std::pair{QKeySequence::FindNext, &CFileViewer::onNext},
                                     std::pair{QKeySequence::FindPrevious, &CFileViewer::onPrev}}) {
        // The keys work while the focus is in this viewer or its children, and holding one down
        // moves a single hit instead of queuing many steps.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
}

void CFileViewer::SetTextSource(std::shared_ptr<ITextSource> textSource) {
    // The parameter is empty after the move, so the text view is given the member.
    source = std::move(textSource);
    textViewer->SetTextSource(source);
}

bool CFileViewer::ShowFile(qint64 showFileId, const QString& showFile, const QString& showPattern,
                           int showSearchType, bool showCua, uint libraryId, int zoom) {
    // Keeps the count above zero through the nested event loops below (picture load, warning box),
    // so that DeleteWhenLoaded cannot delete the viewer under this frame.
    CLoadScope scope(this);
    // Asking again for what is already shown moves to the next hit instead of loading anew. The
    // file id, library and zoom take no part in the comparison.
    if (showFile == file && showCua == cua && showSearchType == searchType &&
        showPattern == pattern) {
        viewer->NextHit(hitCounter);
        return true;
    }
    cua = showCua;
    fileId = showFileId;
    file = showFile;
    searchType = showSearchType;
    pattern = showPattern;
    remoteLibraryId = libraryId;
    if (libraryId == 0 && IsImageSuffix(QFileInfo(showFile).suffix())) {
        ShowPicture(showFileId, showFile);
    }
    // Loading the picture serves events, so a stop may have come in before the text is asked for.
    const bool shown = alive && viewer->ShowFile(showFileId, showFile, libraryId);
    // A stopped load counts as success: false is kept for a file that could not be shown, and no
    // box appears for a viewer being stopped.
    if (!alive) {
        return true;
    }
    // Marked before any warning: a file gone from disk may still have its text indexed.
    if (!pattern.isEmpty()) {
        MarkPattern();
    }
    Zoom(zoom);
    if (!pattern.isEmpty() && alive && hitCount > 0) {
        viewer->NextHit(hitCounter);
    }
    // The box comes last because it waits for the user; by then the marks and the hit list are in
    // place behind it.
    if (!shown && alive) {
        WarnMissing();
        return false;
    }
    return true;
}

// hitCount takes the value returned by Search, and ShowFile uses it to decide whether there is a
// hit to go to. After a stop the collected hits are not passed to the pane.
void CFileViewer::MarkPattern() {
    QList<CFileElementInfo::Hit> hits;
    hitCount = viewer->Search(&hits, pattern, searchType);
    if (alive) {
        searchResults->AddHits(pattern, true, &hits);
    }
}

void CFileViewer::WarnMissing() {
    QMessageBox box(QMessageBox::Warning, ListText(kMissingTitle),
                    ListText(kMissingText).replace(QLatin1String("%1"), file), QMessageBox::Ok);
    box.exec();
}

// Only a local picture: a remote library's file is not on this disk. An archive
// member is extracted by the picture view on its worker, and its temporary file
// removed there.
void CFileViewer::ShowPicture(qint64 showFileId, const QString& showFile) {
    auto* view = new CFileImageView(this);
    // Lets Stop reach the view while its load waits in a local event loop. It is cleared as soon
    // as the load returns, before the view may be given up for deletion.
    loadingPicture = view;
    bool shown = false;
    // A path that exists on disk is decoded directly; otherwise the source decides whether the id
    // is an archive member. If neither holds, shown stays false and the view is discarded.
    if (QFileInfo::exists(showFile)) {
        shown = view->LoadImage(showFile);
    } else if (source->IsInContainer(showFileId, 0)) {
        shown = view->LoadArchiveMember(showFileId);
    }
    loadingPicture = nullptr;
    if (!shown || !alive) {
        view->deleteLater();
        return;
    }
    // Keeps the tab insertion and selection below from running onMoreInfoChanged through
    // currentChanged.
    const QSignalBlocker blocker(lowerTabs);
    // Inserting at 0 moves the hits to index 1 and the word density to 2, so tabs have to be found
    // by widget, as onMoreInfoChanged does, and not by a fixed index.
    lowerTabs->insertTab(0, view, QStringLiteral("\u2728 %1").arg(ListText(kPictureTab)));
    lowerTabs->setCurrentIndex(0);
}

bool CFileViewer::Zoom(int zoom) {
    if (textViewer == nullptr || !alive) {
        return false;
    }
    return viewer->Zoom(zoom);
}

void CFileViewer::SetTheme(int style) {
    if (style == theme) {
        return;
    }
    theme = style;
    viewer->SetTheme(style);
    // The arrows are drawn for the style in force, as the sheet draws the buttons.
    prevButton->setIcon(CTheme::Instance()->GetIcon(FindPrevious));
    nextButton->setIcon(CTheme::Instance()->GetIcon(FindNext));
    // Taken before the search and put back after it, so the reader keeps their place. The null
    // list asks for no hits, as the result pane already has them.
    const int position = viewer->GetCursorPosition();
    if (position > 0 && !pattern.isEmpty()) {
        CLoadScope scope(this);
        viewer->Search(nullptr, pattern, searchType);
        viewer->SetCursorPosition(position, 0);
    }
}

// Like the two setters after it, passes a value on just when it changes, so setting the same value
// again costs nothing.
void CFileViewer::SetShowLineNumbers(bool show) {
    if (show != showLineNumbers) {
        showLineNumbers = show;
        viewer->SetShowLineNumbers(show);
    }
}

void CFileViewer::SetWordWrap(int mode) {
    if (mode != wordWrap) {
        wordWrap = mode;
        viewer->SetWordWrap(mode);
    }
}

void CFileViewer::SetShowTextSnippet(bool show) {
    if (show != showTextSnippet) {
        showTextSnippet = show;
        lowerPane->setVisible(show);
    }
}

int CFileViewer::GetCursorPosition() {
    return viewer->GetCursorPosition();
}

QString CFileViewer::GetSelectedText() {
    return viewer->GetSelectedText();
}

void CFileViewer::SetCursorPosition(int position) {
    viewer->SetCursorPosition(position, 0);
}

void CFileViewer::Stop() {
    viewer->Stop();
    wordDensity->Stop();
    searchResults->Stop();
    attribute->Stop();
    // Copied once, so the test and the call use the same pointer even if loadingPicture is cleared
    // in between.
    if (CFileImageView* picture = loadingPicture) {
        picture->Stop();
    }
    // ShowFile, ShowPicture and RunFind check this flag when their waits return and then skip what
    // is left.
    alive = false;
}

void CFileViewer::FindInFile(const QString& word) {
    findEdit->setText(word);
    // setText does not emit editingFinished, so the slot is called by hand. A word equal to the
    // last one searched starts no new search.
    onFindEditFinish();
}

// Loads may nest or overlap, so they are counted. With a scope and a pane load open the count is
// 2; the first to end leaves 1, and the viewer still counts as loading.
void CFileViewer::BeginLoad() {
    if (loads++ == 0) {
        setProperty("isLoadFinish", false);
    }
}

void CFileViewer::EndLoad() {
    if (--loads > 0) {
        return;
    }
    setProperty("isLoadFinish", true);
    if (deleteWhenLoaded) {
        // Deferred, because EndLoad also runs from the destructor of a CLoadScope, inside a method
        // of this object that has not returned yet.
        deleteLater();
    }
}

// The flag covers a viewer that is still loading, whose last EndLoad then deletes it; an idle one
// gets no further EndLoad and is deleted from here.
void CFileViewer::DeleteWhenLoaded() {
    deleteWhenLoaded = true;
    if (IsLoadFinished()) {
        deleteLater();
    }
}

void CFileViewer::onPaneLoadFinish() {
    // Any thread: the count drops on this one, where the deletion it may allow runs.
    QMetaObject::invokeMethod(this, &CFileViewer::EndLoad, Qt::QueuedConnection);
}

void CFileViewer::onFindEditFinish() {
    // editingFinished also comes when the edit loses focus, so an unchanged word must not start
    // the search again.
    if (findEdit->text().trimmed() != findText) {
        RunFind(true);
    }
}

void CFileViewer::onTypeFindChange(bool checked) {
    auto* option = qobject_cast<QAction*>(sender());
    // Whole words and regular expression exclude each other; match case combines with either.
    QAction* excluded = option == regularExpression ? wholeWords
                        : option == wholeWords      ? regularExpression
                                                    : nullptr;
    if (checked && excluded && excluded->isChecked()) {
        // Without the blocker, unchecking the other option would enter this slot again and run the
        // same search twice.
        const QSignalBlocker blocker(excluded);
        excluded->setChecked(false);
    }
    if (!findEdit->text().trimmed().isEmpty()) {
        // Toggling an option searches again without the box that reports no hits; the result list
        // and counter still follow.
        RunFind(false);
    }
}

void CFileViewer::RunFind(bool message) {
    const QString text = findEdit->text().trimmed();
    if (text.isEmpty()) {
        hitCounter->setText(QStringLiteral(" 0/0 "));
        return;
    }
    CLoadScope scope(this);
    findText = text;
    QList<CFileElementInfo::Hit> hits;
    hitCount = viewer->FindText(&hits, findText, wholeWords->isChecked(), matchCase->isChecked(),
                                regularExpression->isChecked());
    // The search may have been stopped; its hits are then dropped and the pane keeps its former
    // groups.
    if (!alive) {
        return;
    }
    searchResults->AddHits(findText, true, &hits);
    viewer->NextHit(hitCounter);
    // alive is read again because NextHit may itself have waited for the user.
    if (message && hitCount == 0 && alive) {
        QMessageBox::information(this, ListText(kNotFoundTitle), ListText(kNotFoundText),
                                 QMessageBox::Ok);
    }
}

void CFileViewer::onPrev() {
    CLoadScope scope(this);  // the end-of-hits box waits
    viewer->PrevHit(hitCounter);
}

void CFileViewer::onNext() {
    CLoadScope scope(this);
    viewer->NextHit(hitCounter);
}

void CFileViewer::onFindMarks() {
    viewer->ClearFindMarks();
}

void CFileViewer::onCursorPosChanged() {
    emit msgCursorPosChanged();
}

void CFileViewer::onShowCursor(bool bIsRaw, int posStart, int posEnd) {
    if (bIsRaw) {
        // The range becomes a start and a length: 120 to 126 selects 6 characters from 120.
        // Positions not marked as raw are ignored.
        viewer->SetCursorPosition(posStart, posEnd - posStart);
    }
}

// Loads a pane when its tab is first opened. The index is -1 when no tab is left, and the picture
// tab is no CFileElementInfo, so the cast gives null. The hit list is skipped because its
// constructor marks it as loaded.
void CFileViewer::onMoreInfoChanged(int nTab) {
    auto* pane = qobject_cast<CFileElementInfo*>(lowerTabs->widget(nTab));
    if (nTab < 0 || pane == nullptr || !pane->property("ElementInfo").toBool() ||
        pane->IsLoaded()) {
        return;
    }
    // This count outlasts the method, while the scope below covers just the call itself. The pane
    // has to emit loadFinish once for it, or the viewer would stay in the loading state.
    BeginLoad();  // ended by the pane's loadFinish
    CLoadScope scope(this);
    if (pane == attribute) {
        emit msgLoadFile(file);
    } else {
        emit msgLoadText(viewer->GetText());
    }
}

void CFileViewer::onSplitterMoved() {
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.size() < 2 ? 0 : sizes.at(0) + sizes.at(1);
    if (total > 0) {
        // Reports the upper part's share as a whole percentage, on the scale BuildSplitter takes:
        // heights of 600 and 200 give 75. Fractions are cut off, and a total of zero is skipped to
        // avoid the division.
        emit msgSplitterStretchFactorChanged(sizes.at(0) * 100 / total);
    }
}
