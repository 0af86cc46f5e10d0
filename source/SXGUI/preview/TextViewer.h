// The preview's text viewer: a read-only plain-text view of one result's text with
// an optional line-number gutter, the current line highlighted, the hits of the
// search pattern and of the find bar marked in bold colour and on the scroll bar,
// hit navigation, links opened by Ctrl+click through the link policy, and a
// context menu with selection searches, web searches and translation (CTextViewerMenu).
//
// Large texts: the text is loaded on a worker (the source's GetFileText), "\r\n"
// folded to "\n", and goes into the document in steps of kLoadStep characters, so
// the first page shows and scrolls while the rest loads. `text` is that string, so
// its positions are the document's, except that lines longer than
// kDisplayLineLimit are broken for display (CTextLines maps positions and blocks).
// Hits, find matches, snippets and line numbers are computed on the string by a
// worker; cursors, formats and marks are applied here in batches inside edit
// blocks. NUL, lone surrogates and Qt's frame markers are shown as visible
// stand-ins of one character each.
//
// User-interface thread, except Stop (any thread: `alive` is atomic). Every step
// after a wait checks `alive`; while `busy` is above 0 the viewer swallows input.
#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

#include "preview/HitRecord.h"
#include "preview/HitScan.h"
#include "preview/TextLines.h"
#include "preview/Viewer.h"

class CLineNumberArea;
class CMarkedScrollBar;
class CMsgLoop;
class CTextViewerMenu;
class ITextSource;

// Characters that go into the document at a time while a text loads: a step of
// 256 Ki took 20 to 60 ms on a loaded machine, and one of a line broken for display
// lays out four 64 Ki lines at once; 64 Ki keeps each step a quarter of that.
inline constexpr int kLoadStep = 65536;
// How far back from a step's end a block boundary is looked for.
inline constexpr int kStepAlign = 4096;
// Hit formats are applied this many at a time between event deliveries (1,000
// formats in a 50 MB document took up to 90 ms on a loaded machine).
inline constexpr int kMarkBatch = 250;

class CTextViewer : public QPlainTextEdit, public IViewer {
    Q_OBJECT
    Q_INTERFACES(IViewer)

public:
    CTextViewer(QWidget* parent, CMsgLoop* msgLoop);
    ~CTextViewer() override;

    // Makes the process map every heap block of kMappedBlockBytes and more on its
    // own, as the program does at start. A large text's document grows its text
    // and block arrays by reallocation: mapped blocks grow by remapping, where heap
    // blocks are copied whole (stalls of 100 to 300 ms at 50 MB, each copy faulting
    // in fresh pages); and a closed text's blocks go back to the system at once.
    // (glibc would raise its threshold to 32 MiB after the first large block is freed.)
    static void UseMappedLargeBlocks();

    // Tests and benchmarks hand in their own text source; the search manager otherwise.
    void SetTextSource(std::shared_ptr<ITextSource> source);

    bool ShowFile(qint64 fileId, const QString& file, uint remoteLibraryId) override;
    int Search(QList<CFileElementInfo::Hit>* hits, const QString& pattern, int searchType) override;
    int FindText(QList<CFileElementInfo::Hit>* hits, const QString& text, bool wholeWord,
                 bool caseSensitive, bool regex) override;
    const QString& GetText() override { return text; }
    void Clear() override;
    void ClearFindMarks() override;
    int GetCursorPosition() override;
    QString GetSelectedText() override;
    void SetCursorPosition(int position, int length) override;
    QString GetTextAround(int position, int length) override;
    // Also repaints the current line in the style's colour at once: it is set when
    // the cursor moves, and a cursor left in place would keep the old style's.
    void SetTheme(int style) override;
    void SetShowLineNumbers(bool show) override;
    bool Zoom(int step) override;
    void SetWordWrap(int mode) override;
    void PrevHit(QLabel* counter) override;
    void NextHit(QLabel* counter) override;
    void Stop() override { alive = false; }

    // Hits the last Search found before the cut at kSearchCap (-1: more than it scanned).
    int FoundHits() const { return foundHits; }
    // The last Search or find marked fewer hits than the text holds (its counter
    // shows a "+"; the hit list's group title is to show one too).
    bool HitsCut() const { return hitsCut; }
    CMarkedScrollBar* MarkedScrollBar() const { return scrollBar; }
    // The file ShowFile was last given.
    const QString& ShownFile() const { return file; }
    bool OpenLinkAtCursor();

    int lineNumberAreaWidth();
    void lineNumberAreaPaintEvent(QPaintEvent* event);

Q_SIGNALS:
    // The first step of a text is in the document and painted.
    void firstPageShown();
    // Search has marked its count hits (0 too) in the document; they are painted on
    // the event loop's next turn. Not after a Stop.
    void hitsMarked(int count);

public Q_SLOTS:
    void onTranslate();
    void highlightCurrentLine();
    void highlightSelectedWord() {}
    void updateLineNumberArea(const QRect& rect, int dy);
    void updateLineNumberAreaWidth(int newBlockCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // What a worker found for a search or a find, ready to be marked here.
    struct Marks {
        QVector<HitRange> ranges;
        QVector<int> blocks;
        QList<CFileElementInfo::Hit> records;
        int best = 0;
        int found = 0;
    };

    void RunTask(const std::function<void()>& task);
    // On a worker, once a load or a scan is done with its temporary buffers.
    static void ReleaseFreedMemory();
    bool LoadText(qint64 loadFileId, uint loadLibraryId);
    void InsertSteps();
    // The document's text of [from, to): the display breaks after from, and the one
    // at to (so a step that ends at a break ends its block).
    QString DisplayChunk(int from, int to) const;
    // Where the step from pos ends: at its last block boundary (a display break or a
    // line's end) if there is one in its last kStepAlign characters, so the next step
    // starts a block of its own and the last one is not laid out again (a 64 Ki
    // line took about 60 ms); else after kLoadStep characters, never inside a pair.
    int StepEnd(int pos) const;
    void ApplyTextDirection();
    // Block numbers and, when wanted, records of marks.ranges.
    void FillMarks(Marks& marks, bool wantRecords, HitMark mark,
                   const std::atomic<bool>& stillAlive) const;
    Marks ScanPattern(const QString& scanPattern, int type, bool wantRecords);
    Marks ScanFind(const QString& what, bool wholeWord, bool caseSensitive, bool regex,
                   bool wantRecords);
    void ApplyFormat(const QVector<HitRange>& ranges, const QTextCharFormat& format);
    void MarkRanges(const Marks& marks, int group, int colorRole);
    void ResetFindFormats();
    void MoveToHit(int index, QLabel* counter, bool atEnd);
    QTextCharFormat HitFormat(int colorRole) const;
    void StartMarks(int group, int colorRole);

    std::atomic<bool> alive{true};
    std::atomic<int> busy{0};
    CMsgLoop* msgLoop = nullptr;
    CTextViewerMenu* menu = nullptr;
    int searchType = 0;
    QString text;
    QString pattern;
    bool inContainer = false;
    uint remoteLibraryId = 0;
    qint64 fileId = 0;
    QString file;
    bool findMarksShown = false;
    int currentHit = -1;
    QList<QTextCursor> hitCursors;
    int themeStyle = 0;
    CLineNumberArea* lineNumberArea = nullptr;
    CMarkedScrollBar* scrollBar = nullptr;

    std::shared_ptr<ITextSource> source;
    CTextLines lines;
    QVector<HitRange> patternRanges;
    QVector<HitRange> findRanges;
    int foundHits = 0;
    bool hitsCut = false;
    int loadGeneration = 0;
};
