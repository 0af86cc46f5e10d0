// The text viewer's context menu and selection actions; see the header.
#include "preview/TextViewerMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QTextBlock>
#include <memory>

#include "analytics/GAnalytics.h"
#include "desktop/FileOperations.h"
#include "filetypes/ListTexts.h"
#include "front/MsgLoop.h"
#include "front/MsgLoopGlobal.h"
#include "preview/FindHost.h"
#include "preview/LinkPolicy.h"
#include "preview/TextLinks.h"
#include "preview/TextViewer.h"
#include "preview/TranslationReflow.h"
#include "preview/WebSearchEngine.h"

namespace {

// Text ids of the entries.
constexpr int kSearchInFile = 1283;
constexpr int kSearchAllFiles = 1284;
constexpr int kSearchAppend = 1412;
constexpr int kSearchExclude = 1474;
constexpr int kSearchNew = 1413;
constexpr int kSearchAppendNew = 1414;
constexpr int kTranslate = 1216;
constexpr int kSearchWeb = 1353;
constexpr int kCopyLine = 1333;
constexpr int kOpenLink = 1334;
constexpr int kOpenFile = 1303;
constexpr int kOpenLocation = 1028;

// The web engine class reports its own event under the same literal, so a renamed event has to
// change in both places.
const QString kUsageEvent = QStringLiteral("file_view");

}  // namespace

// Actions and web submenu are parented to the viewer and live as long as it does, so each Build
// reuses them. The order of creation here does not set the order in the menu; Build does. msgLoop
// may be null, in which case Translate does nothing.
CTextViewerMenu::CTextViewerMenu(CTextViewer* viewer, CMsgLoop* msgLoop)
    : QObject(viewer), m_viewer(viewer), m_msgLoop(msgLoop) {
    m_actTranslate = AddAction(kTranslate, QString());
    m_menuWeb = new QMenu(ListText(kSearchWeb), viewer);
    m_actSearchAll = AddAction(kSearchAllFiles, QStringLiteral("Alt+G"));
    m_actSearchInFile = AddAction(kSearchInFile, QStringLiteral("Alt+S"));
    m_actSearchNew = AddAction(kSearchNew, QString());
    m_actSearchAppend = AddAction(kSearchAppend, QString());
    m_actSearchAppendNew = AddAction(kSearchAppendNew, QString());
    m_actSearchExclude = AddAction(kSearchExclude, QString());
    BuildWebMenu();

    CMsgLoopGlobal* relay = CMsgLoopGlobal::Instance();
    connect(m_actTranslate, &QAction::triggered, this, &CTextViewerMenu::Translate);
    connect(m_actSearchAll, &QAction::triggered, this, &CTextViewerMenu::SearchAllFiles);
    connect(m_actSearchInFile, &QAction::triggered, this, &CTextViewerMenu::SearchInFile);
    // These four send the selection to the relay without testing it for emptiness. They have no
    // shortcut, so the disabled state set in Build is what holds them back when nothing is
    // selected.
    connect(m_actSearchNew, &QAction::triggered, this,
            [this, relay] { emit relay->msgSearchNew(SelectedWords()); });
    connect(m_actSearchAppend, &QAction::triggered, this,
            [this, relay] { emit relay->msgSearchAppend(SelectedWords()); });
    connect(m_actSearchAppendNew, &QAction::triggered, this,
            [this, relay] { emit relay->msgSearchAppendNew(SelectedWords()); });
    connect(m_actSearchExclude, &QAction::triggered, this,
            [this, relay] { emit relay->msgSearchAppendExclude(SelectedWords()); });

    // The keys for the two searches are also written in the AddAction calls above, as labels;
    // change both together or the menu shows a key that does something else.
    AddShortcut(QStringLiteral("Alt+S"), &CTextViewerMenu::SearchInFile);
    AddShortcut(QStringLiteral("Alt+G"), &CTextViewerMenu::SearchAllFiles);
    AddShortcut(QStringLiteral("Alt+T"), &CTextViewerMenu::Translate);
}

QAction* CTextViewerMenu::AddAction(int textId, const QString& shortcut) {
    auto* action = new QAction(ListText(textId), m_viewer);
    // Only a label: the viewer's own shortcuts run the handlers.
    action->setShortcut(QKeySequence(shortcut));
    // The narrow context keeps the action from competing with the viewer's QShortcut on the same
    // key. Qt treats a key claimed twice as ambiguous and would not emit activated for it.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

void CTextViewerMenu::AddShortcut(const QString& keys, void (CTextViewerMenu::*handler)()) {
    // A QShortcut defaults to window context, so the key also works while another widget of the
    // viewer's window has the focus.
    auto* shortcut = new QShortcut(QKeySequence(keys), m_viewer);
    connect(shortcut, &QShortcut::activated, this, handler);
}

// Needs m_menuWeb, so the constructor creates the submenu first. It runs once, which fixes the
// list of engines for the viewer's life.
void CTextViewerMenu::BuildWebMenu() {
    const auto& engines = CWebSearchEngine::Instance()->GetEngines();
    for (auto it = engines.cbegin(); it != engines.cend(); ++it) {
        QAction* action = m_menuWeb->addAction(it->icon, it.key());
        // The name is looked up from the data: a style may add "&" to the text.
        action->setData(it.key());
        // The selection is read when the entry is picked, not when the submenu is built, because
        // the submenu outlives many selections.
        connect(action, &QAction::triggered, this, [this, action] {
            const QString selected = m_viewer->GetSelectedText();
            if (!selected.isEmpty()) {
                CWebSearchEngine::Instance()->SearchOnline(action->data().toString(), selected);
            }
        });
    }
}

// Each separator is replaced by one blank, so the length stays the same: "foo", U+2029, "bar"
// gives "foo bar". A selection of nothing but a line break gives a single blank and therefore does
// not count as empty.
QString CTextViewerMenu::SelectedWords() const {
    QString selected = m_viewer->GetSelectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    selected.replace(QChar::LineSeparator, QLatin1Char(' '));
    return selected;
}

void CTextViewerMenu::SearchInFile() {
    const QString selected = SelectedWords();
    if (selected.isEmpty()) {
        return;
    }
    // Without a host above the viewer no search runs, but the usage event below is still sent.
    if (IFindHost* host = FindHostAbove(m_viewer)) {
        host->FindInFile(selected);
    }
    GAnalytics::instance()->sendEvent(kUsageEvent, QStringLiteral("search_in_file"));
}

void CTextViewerMenu::SearchAllFiles() {
    emit CMsgLoopGlobal::Instance()->msgSearch(SelectedWords());
    GAnalytics::instance()->sendEvent(kUsageEvent, QStringLiteral("search_all_files"));
}

// Passes the raw selection, not SelectedWords: the reflow turns the separators into line feeds
// itself, and blanks put in earlier would lose the paragraph breaks.
void CTextViewerMenu::Translate() {
    if (m_msgLoop) {
        m_msgLoop->DoTranslate(ReflowForTranslation(m_viewer->GetSelectedText()));
    }
}

void CTextViewerMenu::AddLineEntries(QMenu* menu) {
    if (m_viewer->extraSelections().isEmpty()) {
        return;  // no current line yet (nothing shown)
    }
    // The entries follow the text cursor; the click position is not used. A block is a whole
    // paragraph, so a line wrapped on screen is copied in full.
    const QTextCursor cursor = m_viewer->textCursor();
    const QString line = cursor.block().text();
    if (!line.isEmpty()) {
        QAction* copy = menu->addAction(ListText(kCopyLine));
        // The text is captured by value, so the entry copies the line the menu was built for. With
        // the menu as context, the connection ends when the menu is deleted.
        connect(copy, &QAction::triggered, menu,
                [line] { QApplication::clipboard()->setText(line); });
    }
    // The cursor's position counts from the start of the document, while LinkAt is given an offset
    // within the line: a block starting at 120 with the cursor at 127 gives 7.
    const QString target = CTextLinks::LinkAt(line, cursor.position() - cursor.block().position());
    if (target.isEmpty() || CLinkPolicy::Judge(target) == CLinkPolicy::Refuse) {
        return;
    }
    // Only the label is escaped. target keeps its single "&" and is what the policy judges and
    // follows.
    QString label = ListText(kOpenLink) + QLatin1Char(' ') + target;
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no accelerator from the link
    QAction* open = menu->addAction(label);
    CTextViewer* viewer = m_viewer;
    connect(open, &QAction::triggered, menu,
            [target, viewer] { CLinkPolicy::Follow(target, viewer); });
}

// The path is read once, so both entries act on the file shown when the menu was built, even if
// the viewer changes file meanwhile. With no file they stay visible but disabled.
void CTextViewerMenu::AddFileEntries(QMenu* menu) {
    const QString file = m_viewer->ShownFile();
    QAction* open = menu->addAction(ListText(kOpenFile));
    connect(open, &QAction::triggered, menu, [file] { UtilGui::OpenFile(file); });
    QAction* location = menu->addAction(ListText(kOpenLocation));
    connect(location, &QAction::triggered, menu, [file] { UtilGui::ShowInFileManager(file); });
    open->setEnabled(!file.isEmpty());
    location->setEnabled(!file.isEmpty());
}

// A new action that works on the selection must be listed here as well, or it stays enabled with
// nothing selected.
void CTextViewerMenu::SetSelectionActionsEnabled(bool enabled) {
    for (QAction* action :
         {m_actSearchInFile, m_actSearchAll, m_actSearchAppend, m_actSearchExclude, m_actSearchNew,
          m_actSearchAppendNew, m_actTranslate}) {
        action->setEnabled(enabled);
    }
    m_menuWeb->setEnabled(enabled);
}

// The entries added by the two helpers belong to the menu and are deleted with it. addActions and
// addMenu take no ownership, so the shared actions and the web submenu survive for the next Build.
QMenu* CTextViewerMenu::Build(const QPoint& pos) {
    QMenu* menu = m_viewer->createStandardContextMenu(pos);
    menu->addSeparator();
    AddLineEntries(menu);
    AddFileEntries(menu);
    menu->addSeparator();
    menu->addActions({m_actSearchInFile, m_actSearchAll, m_actSearchAppend, m_actSearchExclude,
                      m_actSearchNew, m_actSearchAppendNew});
    menu->addMenu(m_menuWeb);
    menu->addSeparator();
    menu->addAction(m_actTranslate);
    // The shared actions keep their state from the previous menu, so it is set afresh at each
    // build.
    SetSelectionActionsEnabled(!m_viewer->GetSelectedText().isEmpty());
    return menu;
}

void CTextViewerMenu::Exec(const QPoint& pos, const QPoint& globalPos) {
    QPointer<QMenu> menu = Build(pos);
    // exec runs a nested event loop in which the viewer can be destroyed, and this object with it,
    // so no member may be touched afterwards. The QPointer is then null, and deleting null does
    // nothing.
    menu->exec(globalPos);
    // The viewer, the menu's parent, may have gone while the menu ran.
    delete menu.data();
}
