// The word-density side pane of a file viewer: the most frequent words of the shown
// text and, for each phrase length from 2 to 6 words, its most frequent phrases
// (those counted more than once), each with its count. Computed once, the first
// time the pane loads, from the text viewer's text: words (or, under a Chinese
// locale and for text with ideographs, the segmenter's keywords of the text's
// first kKeywordTextLimit characters) and phrases on two
// threads of a worker behind a spinner, while the user-interface thread serves
// events. Stop ends the counting early; the load still ends with loadFinish.
//
// Its menu copies the word or phrase under the cursor, finds it in the shown file
// (through the hosting viewer's IFindHost), hands it to this window as a new search
// over all files (CMsgLoopGlobal::msgSearch), looks it up with a web search engine
// the user picks (CWebSearchEngine) and closes with the common entries.
//
// User-interface thread, except Stop (any thread).
#pragma once

#include <QMap>
#include <QString>
#include <atomic>
#include <memory>

#include "preview/FileElementInfo.h"
#include "search/WordFrequency.h"

class QMenu;

// At most this many words, and this many phrases of each length, are listed.
inline constexpr int kDensityTop = 20;
// Keywords are taken from at most this many characters of the text: the segmenter
// cannot be stopped, and it would hold a 50 MB text's load for half a minute
// (about 0.5 s per million characters).
inline constexpr int kKeywordTextLimit = 2 * 1024 * 1024;

class CFileWordDensity : public CFileElementInfo {
    Q_OBJECT

public:
    explicit CFileWordDensity(QWidget* parent = nullptr);
    // Ends a count still running for this pane.
    ~CFileWordDensity() override;

    void Load(const QString& text) override;
    void Stop() override;

    // The locale whose name decides between keywords ("zh…") and word counting;
    // the system's by default.
    void SetLocaleName(const QString& name) { localeName = name; }
    // The menu for item (its column-0 text is the word); the caller owns it.
    QMenu* CreateMenu(QTreeWidgetItem* item);

public Q_SLOTS:
    void onContextMenu(const QPoint& pos) override;

private:
    struct Density {
        FrequencyList words;
        QMap<int, FrequencyList> phrases;  // by phrase length
    };

    static void Compute(Density& density, const QString& text, const QString& locale,
                        const std::atomic<bool>& stillWanted);
    void ShowDensity(const Density& density);
    void SearchInFile(const QString& word);
    static void SearchAllFiles(const QString& word);
    // The web-search submenu: one entry per engine, in the list's order.
    void AddWebMenu(QMenu* menu, const QString& word);

    QWidget* viewer = nullptr;  // the hosting file viewer (the constructor's parent)
    QString localeName;
    // Shared with a running worker, which may outlive the pane.
    std::shared_ptr<std::atomic<bool>> wanted = std::make_shared<std::atomic<bool>>(true);
};
