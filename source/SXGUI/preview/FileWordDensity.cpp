// The word-density pane; see the header.
#include "preview/FileWordDensity.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLocale>
#include <QMenu>
#include <QPointer>

#include "analytics/GAnalytics.h"
#include "filetypes/ListTexts.h"
#include "front/MsgLoopGlobal.h"
#include "preview/FindHost.h"
#include "preview/PaneTask.h"
#include "preview/WebSearchEngine.h"

namespace {

// Text ids: column titles, group titles and menu entries.
constexpr int kWordOrPhrase = 1340;
constexpr int kCount = 1341;
constexpr int kWordsTitle = 1342;
constexpr int kPhrasesWord = 1343;
constexpr int kCopy = 1026;
constexpr int kSearchInFile = 1283;
constexpr int kSearchAllFiles = 1284;
constexpr int kSearchWeb = 1353;
constexpr int kWordColumnWidth = 250;

const QList<int>& PhraseLengths() {
    static const QList<int> lengths = {2, 3, 4, 5, 6};
    return lengths;
}

// Appends a row (entry, count) to group for every entry counted at least minCount times.
void AddRows(QTreeWidgetItem* group, const FrequencyList& entries, int minCount) {
    QList<QTreeWidgetItem*> rows;
    for (const auto& entry : entries) {
        if (entry.second >= minCount) {
            rows << new QTreeWidgetItem(QStringList{entry.first, QString::number(entry.second)});
        }
    }
    group->addChildren(rows);
}

// The start of text that keywords are taken from, never ending inside a pair of
// surrogates.
QString KeywordText(const QString& text) {
    if (text.size() <= kKeywordTextLimit) {
        return text;
    }
    const bool splitsPair = text.at(kKeywordTextLimit - 1).isHighSurrogate();
    return text.left(kKeywordTextLimit - (splitsPair ? 1 : 0));
}

void SendEvent(const char* action) {
    GAnalytics::instance()->sendEvent(QStringLiteral("file_view"), QLatin1String(action));
}

}  // namespace

CFileWordDensity::CFileWordDensity(QWidget* parent)
    : CFileElementInfo(parent), viewer(parent), localeName(QLocale::system().name()) {
    SetUpTwoColumns(kWordColumnWidth, kWordOrPhrase, kCount);
    // A row names no place in the text, so activating one does nothing here.
    disconnect(this, &QTreeWidget::itemActivated, nullptr, nullptr);
}

CFileWordDensity::~CFileWordDensity() {
    *wanted = false;
}

void CFileWordDensity::Stop() {
    CFileElementInfo::Stop();
    *wanted = false;
}

void CFileWordDensity::Load(const QString& text) {
    loaded = true;
    auto density = std::make_shared<Density>();
    auto task = [density, flag = wanted, text, locale = localeName] {
        Compute(*density, text, locale, *flag);
    };
    if (!RunPaneTask(this, std::move(task), QString(), false)) {
        return;
    }
    ShowDensity(*density);
    emit loadFinish();
    SendEvent("word_density");
}

void CFileWordDensity::Compute(Density& density, const QString& text, const QString& locale,
                               const std::atomic<bool>& stillWanted) {
#pragma omp parallel sections num_threads(2)
    {
#pragma omp section
        {
            if (locale.startsWith(QLatin1String("zh")) && ContainsIdeograph(text)) {
                GetKeywords(density.words, KeywordText(text), kDensityTop);
            }
            if (density.words.isEmpty()) {
                GetWordFrequency(density.words, text, kDensityTop, &stillWanted);
            }
        }
#pragma omp section
        GetPhraseFrequency(density.phrases, text, PhraseLengths(), kDensityTop, &stillWanted);
    }
}

void CFileWordDensity::ShowDensity(const Density& density) {
    auto* words = new QTreeWidgetItem(QStringList{ListText(kWordsTitle)});
    AddRows(words, density.words, 1);
    addTopLevelItem(words);
    words->setExpanded(true);
    for (auto it = density.phrases.cbegin(); it != density.phrases.cend() && running; ++it) {
        const QString title =
            QStringLiteral("%1 %2").arg(QString::number(it.key()), ListText(kPhrasesWord));
        auto* group = new QTreeWidgetItem(QStringList{title});
        AddRows(group, it.value(), 2);
        addTopLevelItem(group);
    }
}

QMenu* CFileWordDensity::CreateMenu(QTreeWidgetItem* item) {
    auto* menu = new QMenu(this);
    const QString word = item ? item->text(0) : QString();
    const QList<QAction*> wordActions = {
        menu->addAction(ListText(kCopy), this,
                        [word] { QApplication::clipboard()->setText(word); }),
        menu->addAction(ListText(kSearchInFile), this, [this, word] { SearchInFile(word); }),
        menu->addAction(ListText(kSearchAllFiles), this, [word] { SearchAllFiles(word); }),
    };
    for (QAction* action : wordActions) {
        action->setEnabled(!word.isEmpty());
    }
    AddWebMenu(menu, word);
    menu->addSeparator();
    AddCommonMenuItems(menu, item);
    return menu;
}

void CFileWordDensity::AddWebMenu(QMenu* menu, const QString& word) {
    QMenu* web = menu->addMenu(ListText(kSearchWeb));
    web->setEnabled(!word.isEmpty());
    const auto& engines = CWebSearchEngine::Instance()->GetEngines();
    for (auto it = engines.cbegin(); it != engines.cend(); ++it) {
        // The engine is named by the action's data: a style may add "&" to its text.
        QAction* engine = web->addAction(it->icon, it.key());
        engine->setData(it.key());
        connect(engine, &QAction::triggered, this, [engine, word] {
            CWebSearchEngine::Instance()->SearchOnline(engine->data().toString(), word);
        });
    }
}

void CFileWordDensity::onContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item) {
        return;
    }
    // Guarded: a pane deleted while the menu runs takes its child menu with it.
    QPointer<QMenu> menu = CreateMenu(item);
    menu->exec(QCursor::pos());
    delete menu;
}

void CFileWordDensity::SearchInFile(const QString& word) {
    auto* host = dynamic_cast<IFindHost*>(viewer);
    if (!host) {
        return;
    }
    host->FindInFile(word);
    SendEvent("search_in_file");
}

void CFileWordDensity::SearchAllFiles(const QString& word) {
    // In this process: the search runs in this window, not in whichever instance
    // answers the local socket first, and nothing waits on a socket.
    emit CMsgLoopGlobal::Instance()->msgSearch(word);
    SendEvent("search_all_files");
}
