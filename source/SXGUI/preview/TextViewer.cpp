// The preview's text viewer; see the header.
#include "preview/TextViewer.h"

#include <malloc.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "filetypes/Language.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "preview/HitRecord.h"
#include "preview/LineNumberArea.h"
#include "preview/LinkPolicy.h"
#include "preview/MarkedScrollBar.h"
#include "preview/SearchMgrTextSource.h"
#include "preview/TextLinks.h"
#include "preview/TextViewerMenu.h"
#include "preview/WaitingSpinnerWidget.h"
#include "thread/WorkerThread.h"

namespace {

// Text ids: the welcome line, and the end-of-hits box's title and text.
constexpr int kWelcome = 1173;
constexpr int kNoticeTitle = 1016;
constexpr int kNoMoreHits = 1171;
// Search type of a regular expression.
constexpr int kRegexSearch = 4;
// Marks on the scroll bar are drawn at this alpha.
constexpr int kMarkAlpha = 60;
// The gutter leaves this many pixels beside its numbers.
constexpr int kGutterPad = 5;
// Blocks from this size on are mapped on their own (see UseMappedLargeBlocks).
constexpr int kMappedBlockBytes = 4 * 1024 * 1024;

bool RightToLeft() {
    const CLanguage* language = CLanguage::Instance();
    return language && language->IsRightToLeft();
}

// One character shown for one character that the document cannot show as it is.
QChar Visible(QChar c) {
    const ushort u = c.unicode();
    if (u == 0) {
        return QChar(0x2400);  // SYMBOL FOR NULL
    }
    // DisplayChunk copies whole pairs itself, so a surrogate that gets here has no partner in its
    // chunk. One character stands for one, or all later document positions would shift against the
    // text.
    if (c.isSurrogate() || u == 0xFDD0 || u == 0xFDD1) {
        return QChar(QChar::ReplacementCharacter);
    }
    return c;
}

}  // namespace

CTextViewer::CTextViewer(QWidget* parent, CMsgLoop* relay)
    : QPlainTextEdit(parent), msgLoop(relay), source(std::make_shared<CSearchMgrTextSource>()) {
    setReadOnly(true);
    // Without this each loading step and each batch of hit formats would be recorded for undo.
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the viewer itself, so eventFilter has
    // to watch both to hold input back while a search runs.
    viewport()->installEventFilter(this);
    appendHtml(
        QStringLiteral("<p style=\"color:gray\">%1</p>").arg(ListText(kWelcome).toHtmlEscaped()));
    QPalette p = palette();
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    // Hits are shown by selecting them. With the active highlight in all three groups a selected
    // hit keeps its look when the focus is elsewhere, such as in a find bar.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Window, QColor(100, 100, 100, 5));
        p.setColor(group, QPalette::Highlight, highlight);
    }
    setPalette(p);
    menu = new CTextViewerMenu(this, msgLoop);
    // Created before the connections below, because the connected slots and resizeEvent use the
    // gutter without a null check.
    lineNumberArea = new CLineNumberArea(this);
    setViewportMargins(0, 0, 0, 0);
    connect(this, &QPlainTextEdit::updateRequest, this, &CTextViewer::updateLineNumberArea);
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            &CTextViewer::updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CTextViewer::highlightCurrentLine);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CTextViewer::highlightSelectedWord);
    scrollBar = new CMarkedScrollBar(this);
    setVerticalScrollBar(scrollBar);
    ApplyTextDirection();
}

CTextViewer::~CTextViewer() = default;

void CTextViewer::UseMappedLargeBlocks() {
    // Setting the threshold by hand also turns off glibc's own adjusting of it, so the value stays
    // in force for the whole process.
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

void CTextViewer::SetTextSource(std::shared_ptr<ITextSource> textSource) {
    source = std::move(textSource);
}

void CTextViewer::ApplyTextDirection() {
    if (!RightToLeft()) {
        return;
    }
    // Set once on the document: a walk over the blocks at each paint costs 24 ms.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight);
    document()->setDefaultTextOption(option);
}

// The tasks capture their callers' locals by reference, so this may return only after the task has
// ended. Events are delivered during the wait, and a Stop may come in with them: test `alive`
// again after each call.
void CTextViewer::RunTask(const std::function<void()>& task) {
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop, task);
}

void CTextViewer::ReleaseFreedMemory() {
    // The threads that loaded or scanned a text keep what they freed in heaps of
    // their own (tens of MB for a 50 MB text) until this gives it back.
    malloc_trim(0);
}

// Returns false only when the viewer is still alive and the path is not on disk; a stopped viewer
// answers true. For a result inside an archive the outermost archive's path is tested. A result
// without text goes through the same test, because LoadText reports whether the viewer lives and
// not whether it got a text.
bool CTextViewer::ShowFile(qint64 showFileId, const QString& showFile, uint libraryId) {
    Clear();
    fileId = showFileId;
    file = showFile;
    remoteLibraryId = libraryId;
    if (!LoadText(showFileId, libraryId) || !alive) {
        return true;
    }
    const QString rootPath = inContainer ? source->RootContainerPath(showFileId) : QString();
    const QString path = inContainer ? rootPath : showFile;
    bool exists = false;
    // On a worker, since a slow or sleeping disk could otherwise hold up the user interface.
    RunTask([&exists, path] { exists = QFileInfo::exists(path); });
    return !alive || exists;
}

bool CTextViewer::LoadText(qint64 loadFileId, uint loadLibraryId) {
    // The worker fills these locals, and they move into `text` and `lines` only after the wait and
    // the test of `alive`. The members therefore change on the user-interface thread alone.
    QString loaded;
    CTextLines loadedLines;
    {
        CWaitingSpinnerWidget spinner(this, true, true);
        spinner.ApplyDefaultStyle(themeStyle == ThemeDark);
        spinner.start();
        inContainer = source->IsInContainer(loadFileId, loadLibraryId);
        // A copy of the pointer keeps the source in existence for the worker even if SetTextSource
        // replaces it during the wait.
        std::shared_ptr<ITextSource> from = source;
        const std::atomic<bool>& stillAlive = alive;
        RunTask([&, from] {
            QString got;
            from->GetFileText(loadFileId, got, loadLibraryId);
            if (!stillAlive) {
                return;
            }
            // Must come before Build, whose positions have to refer to the folded string. Left as
            // it is, "\r\n" would count as two block breaks: "a\r\nb" would make three lines
            // instead of two.
            got.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            loadedLines.Build(got);
            loaded = std::move(got);
            ReleaseFreedMemory();
        });
    }
    if (!alive) {
        return false;
    }
    // An empty string stands for "no text" here. Text and document then stay as empty as Clear
    // left them.
    if (!loaded.isEmpty()) {
        text = std::move(loaded);
        lines = std::move(loadedLines);
        InsertSteps();
    }
    return alive;
}

QString CTextViewer::DisplayChunk(int from, int to) const {
    QString chunk;
    chunk.reserve(to - from + 8);
    // The break at from ended the chunk before; the one at to ends this one.
    auto b = std::upper_bound(lines.breaks.cbegin(), lines.breaks.cend(), from);
    for (int i = from; i < to; ++i) {
        if (b != lines.breaks.cend() && *b == i) {
            chunk += QLatin1Char('\n');
            ++b;
        }
        const QChar c = text.at(i);
        // The low half is copied without a look at the breaks, which is right only because a
        // display break never lies inside a pair.
        if (c.isHighSurrogate() && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
            chunk += c;
            chunk += text.at(++i);  // a whole pair shows as it is
            continue;
        }
        chunk += Visible(c);
    }
    if (b != lines.breaks.cend() && *b == to) {
        chunk += QLatin1Char('\n');
    }
    return chunk;
}

// For pos below the text's size the result is always greater than pos; InsertSteps relies on this
// to come to an end. Example: from 0 in a longer text the step would end at 65536; if no display
// break lies in it and the last line end is at 65000, it ends at 65001 and the next step starts
// with a fresh line.
int CTextViewer::StepEnd(int pos) const {
    const int n = text.size();
    const int end = qMin(pos + kLoadStep, n);
    if (end >= n) {
        return n;
    }
    // The last display break, or the end of the last line, in the step's tail.
    int aligned = -1;
    // Finds the last break at or before end. It counts wherever it lies after pos, while line ends
    // are looked for only in the last kStepAlign characters, and no further back than this break.
    const auto b = std::upper_bound(lines.breaks.cbegin(), lines.breaks.cend(), end);
    if (b != lines.breaks.cbegin() && *(b - 1) > pos) {
        aligned = *(b - 1);
    }
    for (int i = end - 1; i >= qMax(pos, end - kStepAlign) && i >= aligned; --i) {
        if (IsBlockBreak(text.at(i))) {
            aligned = i + 1;
            break;
        }
    }
    if (aligned > pos) {
        return aligned;
    }
    return text.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

void CTextViewer::InsertSteps() {
    // Clear and each new load raise the member. A load started from an event inside the loop below
    // thus makes this older one see a different number and quit before it inserts characters of
    // the new text at its old position.
    const int generation = ++loadGeneration;
    int pos = 0;
    auto step = [this, &pos] {
        const int end = StepEnd(pos);
        // A cursor of its own, so that appending leaves the user's cursor and selection alone.
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        cursor.insertText(DisplayChunk(pos, end));
        cursor.endEditBlock();
        pos = end;
    };
    // Until the last step the scroll range is not fitted to the document's last page:
    // fitting lays that page out after every step (a 64 Ki display line took about
    // 60 ms), and every block laid out keeps its layout (5 MB at 50 MB of text).
    setCenterOnScroll(true);
    step();
    // The viewer's cursor stood at 0 in the empty document, where the first insertion took place,
    // and was pushed along to the end of it. Back at the start it stays put, as later steps insert
    // behind it.
    moveCursor(QTextCursor::Start);
    viewport()->repaint();
    emit firstPageShown();
    QEventLoop loop;
    QTimer timer;
    connect(&timer, &QTimer::timeout, &loop, [&] {
        // The generation is tested before pos, because after a Clear or another load pos no longer
        // belongs to `text`.
        if (!alive || generation != loadGeneration || pos >= text.size()) {
            loop.quit();
            return;
        }
        step();
    });
    if (pos < text.size()) {
        // A timeout of 0 fires once per turn of the event loop, so painting and scrolling get
        // their chance between two steps. A text that fits in the first step never enters the
        // loop.
        timer.start(0);
        loop.exec();
    }
    setCenterOnScroll(false);
    if (lineNumberArea->isVisible()) {
        setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    }
}

void CTextViewer::Clear() {
    // Ends an InsertSteps that is still waiting in its event loop further up the call stack.
    ++loadGeneration;
    text.clear();
    lines = CTextLines();
    patternRanges.clear();
    findRanges.clear();
    hitCursors.clear();
    currentHit = -1;
    findMarksShown = false;
    // Keeps the viewer's own signals, such as cursorPositionChanged, from running their slots
    // while the document is emptied. The former state is put back, so a block set by a caller
    // survives.
    const bool blocked = blockSignals(true);
    document()->clear();
    setCurrentCharFormat(QTextCharFormat());
    blockSignals(blocked);
    scrollBar->groupMarks.clear();
    scrollBar->update();
    ApplyTextDirection();
}

// Sets only weight and colour. ApplyFormat merges a format that is not empty, so all other
// properties of the characters stay as they are.
QTextCharFormat CTextViewer::HitFormat(int colorRole) const {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setForeground(CTheme::Instance()->GetColor(colorRole));
    return format;
}

void CTextViewer::StartMarks(int group, int colorRole) {
    scrollBar->groupMarks.remove(group);
    scrollBar->update();
    QColor color = CTheme::Instance()->GetColor(colorRole);
    color.setAlpha(kMarkAlpha);
    scrollBar->groupColors[group] = color;
    // Marks scale to the lines shown, whichever kind of search adds them.
    scrollBar->total = qMax(1, document()->blockCount());
}

void CTextViewer::FillMarks(Marks& marks, bool wantRecords, HitMark mark,
                            const std::atomic<bool>& stillAlive) const {
    const int count = marks.ranges.size();
    // Entry i of blocks and records belongs to range i. After a Stop the loop ends early and the
    // remaining entries keep their defaults, so callers must test `alive` before they use the
    // result.
    marks.blocks.resize(count);
    std::vector<CFileElementInfo::Hit> records(wantRecords ? size_t(count) : 0);
    // One thread: records made on several lie in as many heaps between the pages
    // their temporaries left free (5 MB more for 10,000 on 8 cores); 10,000 take
    // about 100 ms.
    for (int i = 0; i < count && stillAlive; ++i) {
        const HitRange& range = marks.ranges.at(i);
        marks.blocks[i] = lines.BlockOf(range.start);
        if (wantRecords) {
            records[size_t(i)] = CHitRecord::Make(text, lines, range, mark);
            // The length is needed for the ranking in ScanPattern; regular-expression and find
            // scans set it back to 0 afterwards.
            records[size_t(i)].length = CHitScan::VisibleLength(text, range);
        }
    }
    marks.records = QList<CFileElementInfo::Hit>(records.cbegin(), records.cend());
}

CTextViewer::Marks CTextViewer::ScanPattern(const QString& scanPattern, int type,
                                            bool wantRecords) {
    Marks marks;
    const std::atomic<bool>& stillAlive = alive;
    RunTask([&] {
        if (type == kRegexSearch) {
            // One more than is kept tells that the text holds more.
            marks.ranges =
                CHitScan::Regex(text, QRegularExpression(scanPattern), kSearchCap + 1, stillAlive);
            // -1 says "more than the cap" without an exact number. It can never equal a count of
            // ranges, so Search always reports such a result as cut.
            marks.found = marks.ranges.size() > kSearchCap ? -1 : marks.ranges.size();
            marks.best = 0;
        } else {
            marks.ranges = CHitScan::Pattern(text, scanPattern, type);
            marks.found = marks.ranges.size();
            marks.best = CHitScan::Best(text, marks.ranges);
        }
        // Cut before FillMarks, so that block numbers and the costly records are made only for
        // hits that are kept.
        marks.ranges = CHitScan::Cut(marks.ranges, kSearchCap, marks.best);
        FillMarks(marks, wantRecords, HitMark::Pattern, stillAlive);
        if (type == kRegexSearch) {
            for (CFileElementInfo::Hit& hit : marks.records) {
                hit.length = 0;
            }
        }
        ReleaseFreedMemory();
        if (type != kRegexSearch) {
            // Heavier records come first, then longer ones, then those on lower lines. Only the
            // records are sorted: ranges and blocks keep their order, so from here on a record's
            // index no longer tells its range. Regular-expression hits are left unsorted.
            std::stable_sort(marks.records.begin(), marks.records.end(),
                             [](const CFileElementInfo::Hit& a, const CFileElementInfo::Hit& b) {
                                 if (a.weight != b.weight)
                                     return a.weight > b.weight;
                                 if (a.length != b.length)
                                     return a.length > b.length;
                                 return a.line < b.line;
                             });
        }
    });
    return marks;
}

CTextViewer::Marks CTextViewer::ScanFind(const QString& what, bool wholeWord, bool caseSensitive,
                                         bool regex, bool wantRecords) {
    Marks marks;
    const std::atomic<bool>& stillAlive = alive;
    RunTask([&] {
        marks.ranges =
            CHitScan::Find(text, what, wholeWord, caseSensitive, regex, kFindCap, stillAlive);
        marks.found = marks.ranges.size();
        FillMarks(marks, wantRecords, HitMark::Find, stillAlive);
        for (CFileElementInfo::Hit& hit : marks.records) {
            hit.length = 0;
        }
    });
    return marks;
}

void CTextViewer::ApplyFormat(const QVector<HitRange>& ranges, const QTextCharFormat& format) {
    // Each batch is one edit block, so the layout is brought up to date once per batch and not per
    // hit. 600 ranges make batches of 250, 250 and 100 with events delivered twice in between; a
    // Stop that arrives there ends the loop.
    for (int from = 0; from < ranges.size() && alive; from += kMarkBatch) {
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        const int to = qMin(int(ranges.size()), from + kMarkBatch);
        for (int i = from; i < to; ++i) {
            const HitRange& r = ranges.at(i);
            cursor.setPosition(lines.ToDocument(r.start));
            // The end has its own mapping because a range may end at a display break. With a first
            // break at 65536 the character at that position stands at 65537 in the document, but a
            // hit ending there must stop at 65536 and leave the inserted "\n" out.
            cursor.setPosition(lines.EndToDocument(r.start + r.length), QTextCursor::KeepAnchor);
            // An empty format means "take the marking away". Merging it would change nothing, so
            // it replaces the characters' format instead.
            if (format.isEmpty()) {
                cursor.setCharFormat(format);
            } else {
                cursor.mergeCharFormat(format);
            }
        }
        cursor.endEditBlock();
        if (to < ranges.size()) {
            // Paint and timers go on between batches; input waits while busy.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
}

void CTextViewer::MarkRanges(const Marks& marks, int group, int colorRole) {
    ApplyFormat(marks.ranges, HitFormat(colorRole));
    // Filled after the formats, in the order of the ranges, so an index into hitCursors is also an
    // index into marks.ranges.
    hitCursors.clear();
    hitCursors.reserve(marks.ranges.size());
    // Inside an edit block a cursor does not lay its line out to learn its x, which
    // costs seconds for thousands of cursors in long lines; nothing changes here.
    QTextCursor block(document());
    block.beginEditBlock();
    for (const HitRange& r : marks.ranges) {
        QTextCursor cursor(document());
        cursor.setPosition(lines.ToDocument(r.start));
        cursor.setPosition(lines.EndToDocument(r.start + r.length), QTextCursor::KeepAnchor);
        hitCursors << cursor;
    }
    block.endEditBlock();
    scrollBar->groupMarks[group] = QList<int>(marks.blocks.cbegin(), marks.blocks.cend());
    scrollBar->update();
}

int CTextViewer::Search(QList<CFileElementInfo::Hit>* hits, const QString& searchPattern,
                        int type) {
    if (!alive) {
        return 1;
    }
    hitCursors.clear();
    searchType = type;
    pattern = searchPattern;
    findMarksShown = false;
    currentHit = -1;
    StartMarks(0, ThemeColorRole::HitPrimary);
    scrollBar->margin = themeStyle == ThemeNone ? scrollBar->width() : 0;
    CWaitingSpinnerWidget spinner(this, true, true);
    spinner.ApplyDefaultStyle(themeStyle == ThemeDark);
    spinner.start();
    // From here until the matching decrement eventFilter holds events back, as both the wait for
    // the worker and the batches in ApplyFormat let the event loop run.
    ++busy;
    const Marks marks = ScanPattern(searchPattern, type, hits != nullptr);
    if (alive) {
        // Works on the ranges of the search before, so it has to run before patternRanges is
        // replaced, or the old hits would stay bold.
        ApplyFormat(patternRanges, QTextCharFormat());
        patternRanges = marks.ranges;
        MarkRanges(marks, 0, ThemeColorRole::HitPrimary);
        foundHits = marks.found;
        hitsCut = marks.found != marks.ranges.size();
        // One before the best hit, so that the first NextHit lands on it: with best 4 this is 3,
        // and NextHit goes to index 4 and shows "5/...". For a regular expression it starts at the
        // first hit.
        currentHit = type == kRegexSearch ? -1 : marks.best - 1;
        if (hits) {
            *hits = marks.records;
        }
    }
    --busy;
    // Tested again because MarkRanges delivers events, and a Stop may have come with them.
    if (alive) {
        emit hitsMarked(hitCursors.size());
    }
    return hitCursors.size();
}

void CTextViewer::ResetFindFormats() {
    if (!findMarksShown) {
        return;  // the cursors hold pattern hits, whose format stays
    }
    // Needs the ranges of the last find, so FindText calls this before it stores new ones.
    ApplyFormat(findRanges, QTextCharFormat());
    // A find hit that overlapped a pattern hit took its format away: give it back.
    QVector<HitRange> overlapping;
    auto f = findRanges.cbegin();
    // One pass over both lists, which must be in ascending order. Find hits that end at or before
    // the pattern hit are passed over for good; one that overlaps is kept, as it may reach into
    // the next pattern hit too. Find [10,14) overlaps pattern [12,18), which is marked again, but
    // only touches [14,16), which is not.
    for (const HitRange& p : patternRanges) {
        while (f != findRanges.cend() && f->start + f->length <= p.start) {
            ++f;
        }
        if (f != findRanges.cend() && f->start < p.start + p.length) {
            overlapping << p;
        }
    }
    ApplyFormat(overlapping, HitFormat(ThemeColorRole::HitPrimary));
    findRanges.clear();
}

int CTextViewer::FindText(QList<CFileElementInfo::Hit>* hits, const QString& what, bool wholeWord,
                          bool caseSensitive, bool regex) {
    if (!alive) {
        return 0;
    }
    CWaitingSpinnerWidget spinner(this, true, true);
    spinner.ApplyDefaultStyle(themeStyle == ThemeDark);
    spinner.start();
    ++busy;
    ResetFindFormats();
    // From now on PrevHit and NextHit walk the find's hits. patternRanges is left alone, since
    // ResetFindFormats needs it to give the pattern hits their colour back.
    hitCursors.clear();
    findMarksShown = true;
    currentHit = -1;
    hitsCut = false;
    // Group 1 belongs to the find and group 0 to the search pattern, so the pattern's marks on the
    // scroll bar stay.
    StartMarks(1, ThemeColorRole::HitSecondary);
    const Marks marks = ScanFind(what, wholeWord, caseSensitive, regex, hits != nullptr);
    if (alive) {
        findRanges = marks.ranges;
        MarkRanges(marks, 1, ThemeColorRole::HitSecondary);
        if (hits) {
            *hits = marks.records;
        }
    }
    --busy;
    return hitCursors.size();
}

void CTextViewer::ClearFindMarks() {
    // ResetFindFormats delivers events between its batches, so input is held back here as well.
    ++busy;
    ResetFindFormats();
    --busy;
    scrollBar->groupMarks.remove(1);
    scrollBar->update();
}

// The index must be valid for hitCursors; both callers clamp it. Position and selection are set
// before the message box opens, because the box runs an event loop in which the viewer can be used
// by other code. Index 2 of 10 hits with more in the text shows "3/10+".
void CTextViewer::MoveToHit(int index, QLabel* counter, bool atEnd) {
    currentHit = index;
    setTextCursor(hitCursors.at(index));
    if (atEnd) {
        QMessageBox::information(this, ListText(kNoticeTitle), ListText(kNoMoreHits),
                                 QMessageBox::Ok);
    }
    if (counter) {
        // A "+" tells that the text holds more hits than were marked.
        counter->setText(QStringLiteral("%1/%2%3")
                             .arg(currentHit + 1)
                             .arg(hitCursors.size())
                             .arg(hitsCut ? QStringLiteral("+") : QString()));
    }
    centerCursor();
}

void CTextViewer::PrevHit(QLabel* counter) {
    if (hitCursors.isEmpty()) {
        if (counter) {
            counter->setText(QStringLiteral("0/0"));
        }
        return;
    }
    const int index = currentHit - 1;
    // On the first hit the index becomes -1: the viewer stays at 0 and the box tells that there
    // are no more. The same happens when no hit was current yet.
    MoveToHit(qMax(0, index), counter, index < 0);
}

void CTextViewer::NextHit(QLabel* counter) {
    if (hitCursors.isEmpty()) {
        if (counter) {
            counter->setText(QStringLiteral("0/0"));
        }
        return;
    }
    const int index = currentHit + 1;
    const int last = hitCursors.size() - 1;
    // With 5 hits and the last one current the index is 5, above last = 4, so the viewer stays at
    // 4 and shows the box. From -1 it goes to the first hit without one.
    MoveToHit(qMin(last, index), counter, index > last);
}

int CTextViewer::GetCursorPosition() {
    return lines.ToText(textCursor().position());
}

QString CTextViewer::GetSelectedText() {
    return textCursor().selectedText();
}

void CTextViewer::SetCursorPosition(int position, int length) {
    QTextCursor cursor(document());
    // characterCount includes the document's closing block separator, so the last valid position
    // is one less: "abc" counts 4 and allows 0 to 3. While a text is still loading, a position not
    // yet inserted lands at the present end.
    cursor.setPosition(qBound(0, lines.ToDocument(position), document()->characterCount() - 1));
    if (length > 0) {
        const int end = lines.EndToDocument(position + length);
        cursor.setPosition(qBound(0, end, document()->characterCount() - 1),
                           QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    centerCursor();
}

QString CTextViewer::GetTextAround(int position, int length) {
    // Near the start the window is moved, not shortened: position 30 with length 100 gives
    // characters 0 to 99. White space is folded after the cut, so the result may be shorter, and
    // escaping comes last so that no entity is cut in two.
    const int from = qMax(0, position - length / 2);
    return text.mid(from, length).simplified().trimmed().toHtmlEscaped();
}

void CTextViewer::SetShowLineNumbers(bool show) {
    lineNumberArea->setVisible(show);
    setViewportMargins(show ? lineNumberAreaWidth() : 0, 0, 0, 0);
}

bool CTextViewer::Zoom(int step) {
    QFont font = QApplication::font();
    if (step != 0) {
        // The step counts from the application's font size, not from the current one, so repeated
        // calls do not add up. At 10 points, step 2 gives 12 however often it is called, step 0
        // restores the application font, and step -8 is refused with the font unchanged.
        const qreal size = font.pointSizeF() + step;
        if (size <= 2.0) {
            return false;
        }
        font = document()->defaultFont();
        font.setPointSizeF(size);
    }
    document()->setDefaultFont(font);
    const QFontMetricsF metrics(font);
    setTabStopDistance(std::ceil(4 * metrics.horizontalAdvance(QLatin1Char('0'))));
    return true;
}

void CTextViewer::SetWordWrap(int mode) {
    if (mode == 0) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
    } else if (mode == 1) {
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
    }
}

int CTextViewer::lineNumberAreaWidth() {
    if (text.isEmpty()) {
        return 0;
    }
    // Counts blocks as the paint event numbers them, display breaks included. With 1000 blocks and
    // digits 8 pixels wide the gutter takes 4 * 8 + 5 = 37 pixels.
    const int digits = QString::number(qMax(1, blockCount())).size();
    return digits * QFontMetrics(document()->defaultFont()).horizontalAdvance(QLatin1Char('0')) +
           kGutterPad;
}

void CTextViewer::updateLineNumberAreaWidth(int) {
    if (lineNumberArea->isVisible()) {
        setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    }
}

void CTextViewer::updateLineNumberArea(const QRect& rect, int dy) {
    if (lineNumberArea->isHidden()) {
        return;
    }
    // When scrolled, the gutter's pixels are moved along and only the uncovered strip is painted
    // anew; otherwise just the rows of rect are repainted.
    if (dy != 0) {
        lineNumberArea->scroll(0, dy);
    } else {
        lineNumberArea->update(0, rect.y(), lineNumberArea->width(), rect.height());
    }
    if (rect.contains(viewport()->rect())) {
        updateLineNumberAreaWidth(0);
    }
}

void CTextViewer::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // The gutter lies over the left viewport margin. A changed margin resizes the viewport, and
    // that brings a resize event here too, so the gutter follows when the number of digits
    // changes.
    lineNumberArea->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
}

void CTextViewer::lineNumberAreaPaintEvent(QPaintEvent* event) {
    if (lineNumberArea->isHidden()) {
        return;
    }
    QPainter painter(lineNumberArea);
    painter.setFont(document()->defaultFont());
    painter.fillRect(event->rect(), CTheme::Instance()->GetColor(ThemeColorRole::PaneBackground));
    painter.setPen(CTheme::Instance()->GetColor(ThemeColorRole::PaneText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int height = QFontMetrics(document()->defaultFont()).height();
    // Starts at the first visible block and stops below the area to paint, so the cost depends on
    // the rows shown and not on the size of the text. A wrapped block gets one number, beside its
    // first row.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.drawText(-1, top, lineNumberArea->width(), height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

void CTextViewer::SetTheme(int style) {
    themeStyle = style;
    highlightCurrentLine();
}

void CTextViewer::highlightCurrentLine() {
    QTextEdit::ExtraSelection line;
    line.format.setBackground(CTheme::Instance()->GetColor(ThemeColorRole::CurrentLineBackground));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    // Only this copy loses its selection. With one, the full-width background would spread over
    // all the selected lines instead of the cursor's.
    line.cursor.clearSelection();
    setExtraSelections({line});
}

void CTextViewer::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Font sizes change only through Zoom: the preview tabs around take the turn.
        event->ignore();
        return;
    }
    // Passes over QPlainTextEdit's own handler, which would zoom a read-only view on Ctrl, and
    // does the rest of its work here.
    QAbstractScrollArea::wheelEvent(event);
    updateMicroFocus();
}

void CTextViewer::onTranslate() {
    menu->Translate();
}

void CTextViewer::contextMenuEvent(QContextMenuEvent* event) {
    menu->Exec(event->pos(), event->globalPos());
}

bool CTextViewer::OpenLinkAtCursor() {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // The column is counted within the block, so in a line broken for display only the piece under
    // the cursor is read. An empty target is handed on as well, and CLinkPolicy decides what to do
    // with it.
    const QString target = CTextLinks::LinkAt(block.text(), cursor.position() - block.position());
    return CLinkPolicy::Follow(target, this);
}

bool CTextViewer::eventFilter(QObject* watched, QEvent* event) {
    if (!alive) {
        return true;
    }
    const QEvent::Type type = event->type();
    // Let through even while busy, so that the layout follows the window during a long search and
    // the viewer can be closed. After a Stop not even these pass.
    if (type == QEvent::Resize || type == QEvent::Close) {
        return QPlainTextEdit::eventFilter(watched, event);
    }
    if (busy > 0) {
        return true;
    }
    // Acts on the release because the press before it has already moved the text cursor to the
    // clicked place, which OpenLinkAtCursor reads. Ctrl must be the only modifier;
    // Ctrl+Shift+click is handled as usual.
    if (watched == viewport() && type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ControlModifier) {
            OpenLinkAtCursor();
            return true;
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}
