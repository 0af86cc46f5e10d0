// "preview": writes three texts into an index of the bench's own (<folder>/index,
// through the index service's writer): 1 MB and 50 MB of lines, and 16 MB on one
// line. Each holds the word "plentiful" about 20,000 times and "scarce" 100 times
// spread to its end. For each text and word a new text viewer (offscreen) opens the
// text through the front end's per-file lookup (GetFileText over the loaded
// index), searches the word as the file viewer does and finds the absent word
// "nowhereword". Prints per text and word
//   {"text_mb","word","first_page_ms","all_hits_ms","hits","find_ms",
//    "longest_stall_ms","rss_peak_growth_mb","rss_loaded_growth_mb"}
// first_page_ms: from the open to the first step of the text painted; all_hits_ms:
// from the open to the end of the search; longest_stall_ms: the largest gap of a
// 16 ms timer on the user-interface thread from the open to the end of the find;
// rss_peak_growth_mb / rss_loaded_growth_mb: the high-water mark of resident memory
// during all that, and resident memory once the hits are marked, above what it was
// before the open. The index's page cache (16 MB, which the search program's
// searches fill before any preview) is filled by one read of the one-line text
// first, so it does not count as growth of the first text opened.
// Goals (8 cores): 50 MB: first page <= 2,500 ms, all hits <= 10,000 ms, find <=
// 500 ms, peak growth <= 500 MB, loaded <= 320 MB; 1 MB: first page <= 300 ms, all
// hits <= 800 ms; stall <= 100 ms always.
// Usage: preview [folder] (<program folder>/bench-data/preview by default).
// Main thread.
#include "PreviewBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSharedPointer>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchFolder.h"
#include "BenchIndexWriter.h"
#include "BenchOutput.h"
#include "BenchText.h"
#include "BenchWindow.h"
#include "DocFile.h"
#include "SearchTiming.h"
#include "StallWatch.h"
#include "front/DriveIndexMap.h"
#include "front/FileLookup.h"
#include "preview/TextSource.h"
#include "preview/TextViewer.h"
#include "search/Search.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3Exception.h"

namespace {

constexpr char kCommon[] = "plentiful";
constexpr char kRare[] = "scarce";
constexpr char kAbsent[] = "nowhereword";
constexpr int kCommonHits = 20000;
constexpr int kRareHits = 100;

struct BenchTextSpec {
    const char* name;
    int megabytes;
    bool oneLine;
};
const BenchTextSpec kTexts[] = {
    {"lines-1mb", 1, false}, {"lines-50mb", 50, false}, {"oneline-16mb", 16, true}};

const char* const kWords[] = {"river",  "stone",  "harbor", "lantern", "meadow", "copper",
                              "quiet",  "window", "garden", "silver",  "thread", "orchard",
                              "violet", "canyon", "marble", "feather", "timber", "glacier"};

// About megabytes MB of words with kCommon between every chunk and kRare in
// kRareHits chunks spread evenly; one line when oneLine.
QString MakeText(const BenchTextSpec& spec) {
    std::mt19937 generator(20261218);
    const std::vector<QString> words(std::begin(kWords), std::end(kWords));
    const int chunk = spec.megabytes * 1000000 / kCommonHits;
    QString text;
    text.reserve(spec.megabytes * 1000000 + chunk);
    for (int i = 0; i < kCommonHits; ++i) {
        text += MakeBenchText(words, generator, chunk - 12);
        text += QLatin1String(kCommon) + QLatin1Char(' ');
        if (i % (kCommonHits / kRareHits) == kCommonHits / kRareHits - 1) {
            text += QLatin1String(kRare) + QLatin1Char(' ');
        }
    }
    if (spec.oneLine) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return text;
}

// The front end's per-file lookup over the bench's one loaded index.
class LookupSource : public ITextSource {
public:
    explicit LookupSource(CFileLookup& lookup) : m_lookup(lookup) {}
    bool GetFileText(qint64 fileId, QString& text, uint) override {
        return m_lookup.GetFileText(fileId, text);
    }
    bool IsInContainer(qint64 fileId, uint) override { return m_lookup.IsInContainer(fileId); }
    QString RootContainerPath(qint64) override { return QString(); }

private:
    CFileLookup& m_lookup;
};

bool WriteTexts(const QString& volume, const QString& indexDir) {
    CBenchIndexWriter writer(volume, indexDir);
    bool taken = writer.IsOpen();
    for (const BenchTextSpec& spec : kTexts) {
        taken = taken && writer.Add(CBenchIndexWriter::TextDocument(
                             volume + "/" + spec.name + ".txt", MakeText(spec)));
    }
    if (taken) {
        writer.Finish();
    }
    return taken;
}

// Opens one text in a new viewer, searches word and finds the absent word.
void MeasureOne(const BenchTextSpec& spec, const QString& path, const char* word,
                const std::shared_ptr<ITextSource>& source) {
    CTextViewer viewer(nullptr, nullptr);
    viewer.resize(1000, 700);
    viewer.show();
    viewer.SetTextSource(source);
    QApplication::processEvents();
    const double rssBefore = ResidentMb();
    ResetPeakResident();
    CStallWatch stalls;
    QElapsedTimer clock;
    double firstPageMs = -1;
    QObject::connect(&viewer, &CTextViewer::firstPageShown,
                     [&] { firstPageMs = clock.nsecsElapsed() / 1e6; });
    stalls.Start();
    clock.start();
    viewer.ShowFile(CDocFile::MakeFileId(path), path, 0);
    QList<CFileElementInfo::Hit> hits;
    const int marked = viewer.Search(&hits, QString::fromLatin1(word), 0);
    const double allHitsMs = clock.nsecsElapsed() / 1e6;
    const double rssLoaded = ResidentMb();
    QElapsedTimer findClock;
    findClock.start();
    viewer.FindText(nullptr, QString::fromLatin1(kAbsent), false, false, false);
    const double findMs = findClock.nsecsElapsed() / 1e6;
    std::fprintf(BenchOut(),
                 "{\"text\": \"%s\", \"text_mb\": %.1f, \"word\": \"%s\", \"first_page_ms\": "
                 "%.0f, \"all_hits_ms\": %.0f, \"hits\": %d, \"found\": %d, \"find_ms\": %.0f, "
                 "\"longest_stall_ms\": %.0f, \"rss_peak_growth_mb\": %.0f, "
                 "\"rss_loaded_growth_mb\": %.0f}\n",
                 spec.name, viewer.GetText().toUtf8().size() / 1e6, word, firstPageMs, allHitsMs,
                 marked, viewer.FoundHits(), findMs, stalls.LongestGapMs(),
                 PeakResidentMb() - rssBefore, rssLoaded - rssBefore);
    std::fflush(BenchOut());
}

// Fills the index's page cache with pages of the one-line text (larger than the cache).
void FillIndexCache(CFileLookup& lookup, const QString& volume) {
    for (const BenchTextSpec& spec : kTexts) {
        QString text;
        if (spec.oneLine) {
            lookup.GetFileText(CDocFile::MakeFileId(volume + "/" + spec.name + ".txt"), text);
        }
    }
}

int Measure(const QString& volume, const QString& indexDir) {
    TimingCallBack owner(0, TimingCallBack::Clock::now());  // no search runs; it only owns
    QSharedPointer<CSearch> search(new CSearch(volume, indexDir, &owner));
    if (!search->Load()) {
        std::fprintf(stderr, "serlix-bench preview: the index does not load\n");
        return 1;
    }
    CDriveIndexMap drives;
    drives.Insert(volume, search);
    CFileLookup lookup(drives, [volume](const QString&) { return volume; });
    const auto source = std::make_shared<LookupSource>(lookup);
    FillIndexCache(lookup, volume);
    for (const BenchTextSpec& spec : kTexts) {
        for (const char* word : {kCommon, kRare}) {
            MeasureOne(spec, volume + "/" + spec.name + ".txt", word, source);
        }
    }
    search->Close();
    return 0;
}

}  // namespace

int RunPreviewBench(int argc, char** argv) {
    const QString folder = BenchFolder(argc, argv, "preview");
    if (!UseBenchDataRoot(folder)) {
        std::fprintf(stderr, "serlix-bench preview: cannot use %s\n", folder.toUtf8().constData());
        return 1;
    }
    const QString volume = folder + "/volume";
    const QString indexDir = folder + "/index";
    QDir(indexDir).removeRecursively();  // the texts are written anew each run
    for (const QString& dir : {volume, indexDir}) {
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "serlix-bench preview: cannot make %s\n",
                         dir.toUtf8().constData());
            return 1;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    CTextViewer::UseMappedLargeBlocks();  // as the search program does at start
    InitSettings();
    try {
        if (!WriteTexts(volume, indexDir)) {
            std::fprintf(stderr, "serlix-bench preview: the index did not take the texts\n");
            return 1;
        }
        return Measure(volume, indexDir);
    } catch (const CIdxSQLite3Exception& e) {
        std::fprintf(stderr, "serlix-bench preview: %s\n", e.Message());
        return 1;
    }
}
