// "search": builds once an index of 100,000 generated documents (about 1.5 KB of
// English-like words with some Chinese each) in <folder>/index, through the index
// service's writer (BenchIndexWriter.h), and reuses it on later runs when the
// "complete" file (documents and stored UTF-8 bytes, one per line) is there. The
// bench's own data and settings folders (<folder>/xdg-data, <folder>/xdg-config)
// hold the index key and settings. Then a CSearch loads the index and runs a
// word, a phrase, an operator query and a regular expression several times each,
// printing per query {"type","pattern","hits","first_batch_ms_p50",
// "first_batch_ms_p95","total_ms_p50"} and then {"regex_scan_mb_per_s","cores",
// "regex_threads","regex_scan_mb_per_s_total","regex_scan_mb_per_cpu_s","stored_mb",
// "stored_read_mb_per_s_one_thread"}: MB (10^6 bytes) of stored text scanned per
// second per regex thread, in all, and per second of processor time the process
// spent (per core, whatever else runs on the machine), and how fast one thread
// reads the stored texts alone (no matching).
// Usage: search [folder] (<program folder>/bench-data/search by default; the
// folders and files it makes are the owner's only).
// Runs on the main thread; callbacks arrive on the engine's search threads.
#include "SearchBench.h"

#include "BenchFolder.h"
#include "BenchIndexWriter.h"
#include "BenchOutput.h"
#include "BenchText.h"
#include "SearchTiming.h"

#include <sys/stat.h>
#include <time.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "search/Search.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"
#include "system/SystemUtil.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDocuments = 100000;
constexpr int kDocumentChars = 1500;
constexpr int kVocabulary = 3000;
constexpr int kRepetitions = 20;
constexpr int kRegexRepetitions = 5;

const char* const kSyllables[] = {"ba", "ce", "di", "fo", "gu", "ha",   "je",  "ki", "lo", "mu",
                                  "na", "pe", "ri", "so", "tu", "ve",   "wa",  "ye", "zo", "ar",
                                  "en", "in", "on", "un", "st", "tion", "ing", "er", "th", "qu"};
const char* const kChinese[] = {"搜索", "文件", "索引", "中文", "测试", "数据", "系统", "程序"};

// The vocabulary: pseudo-English words of 2 to 4 syllables, a few Chinese words.
std::vector<QString> MakeVocabulary() {
    std::mt19937 generator(20241217);
    std::uniform_int_distribution<int> syllable(0, int(std::size(kSyllables)) - 1);
    std::uniform_int_distribution<int> syllables(2, 4);
    std::vector<QString> words;
    while (int(words.size()) < kVocabulary) {
        QString word;
        for (int i = syllables(generator); i > 0; --i) {
            word += QLatin1String(kSyllables[syllable(generator)]);
        }
        if (std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
    for (const char* chinese : kChinese) {
        words.push_back(QString::fromUtf8(chinese));
    }
    return words;
}

// Writes every document through the index service's writer; returns the stored
// bytes, or -1 when the index did not take them (reported).
qint64 WriteIndex(const QString& volume, const QString& indexDir,
                  const std::vector<QString>& words) {
    CBenchIndexWriter writer(volume, indexDir);
    std::mt19937 generator(20240601);
    qint64 bytes = 0;
    bool taken = writer.IsOpen();
    for (int i = 1; taken && i <= kDocuments; ++i) {
        const QString name = QString("document%1").arg(i);
        const QString text = MakeBenchText(words, generator, kDocumentChars);
        bytes += MakeIndexContent(name, text).toUtf8().size();
        taken = writer.Add(CBenchIndexWriter::TextDocument(
            QString("%1/folder%2/%3.txt").arg(volume).arg(i % 50).arg(name), text));
    }
    if (!taken) {
        std::fprintf(stderr, "serlix-bench search: the index did not take the documents\n");
        return -1;
    }
    writer.Finish();
    return bytes;
}

// The stored bytes of the cached index, building it first when it is not
// complete; -1 when it could not be built.
qint64 PrepareIndex(const QString& indexFile, const QString& volume, const QString& indexDir,
                    const std::vector<QString>& words) {
    QFile marker(QFileInfo(indexFile).dir().filePath("complete"));
    if (marker.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = marker.readAll().split('\n');
        if (lines.size() >= 2 && lines[0].toInt() == kDocuments) {
            return lines[1].toLongLong();
        }
        marker.close();
    }
    RemoveIndexFiles(indexFile);
    std::fprintf(stderr, "serlix-bench search: writing %d documents (once)\n", kDocuments);
    const auto start = Clock::now();
    const qint64 bytes = WriteIndex(volume, indexDir, words);
    if (bytes < 0) {
        return -1;
    }
    std::fprintf(stderr, "serlix-bench search: index written in %.1f s\n",
                 std::chrono::duration<double>(Clock::now() - start).count());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        marker.write(QByteArray::number(kDocuments) + '\n' + QByteArray::number(bytes) + '\n') <
            0) {
        std::fprintf(stderr, "serlix-bench search: cannot mark the index complete\n");
    }
    return bytes;
}

struct Query {
    int type;
    QString pattern;
    int repetitions;
};

// Processor time of the whole process so far, in seconds.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct QueryTiming {
    double totalMsP50 = -1;  // negative when a search did not end
    double cpuSecondsEach = 0;
};

// Runs one query repeatedly and prints its line.
QueryTiming TimeQuery(CSearch& search, const Query& query, qint64& searchId) {
    const double cpuStart = ProcessCpuSeconds();
    const QueryTimes times =
        TimeQuery({&search}, query.type, query.pattern, query.repetitions, searchId, false);
    if (!times.complete) {
        std::fprintf(stderr, "serlix-bench search: no end for '%s'\n",
                     query.pattern.toUtf8().constData());
        return QueryTiming();
    }
    PrintQueryLine(query.type, query.pattern, times);
    return QueryTiming{Percentile(times.totalMs, 0.5),
                       (ProcessCpuSeconds() - cpuStart) / query.repetitions};
}

// The queries, made of vocabulary words so that each has hits; the phrase is the
// start of the first document's text.
std::vector<Query> MakeQueries(const std::vector<QString>& words) {
    std::mt19937 generator(20240601);
    const QStringList first =
        MakeBenchText(words, generator, kDocumentChars).simplified().split(' ');
    const QString phrase = first.value(0) + " " + first.value(1);
    const QString operators =
        QString("%1 & (%2 | %3) ! %4").arg(words[10], words[20], words[30], words[40]);
    const QString regex = QString("%1 [a-z]+ing").arg(words[50]);
    return {{0, words[10], kRepetitions},
            {1, phrase, kRepetitions},
            {2, operators, kRepetitions},
            {4, regex, kRegexRepetitions}};
}

// Stored MB per second read on one thread with the statement shape of an
// unfiltered regex scan, nothing matched: the part of the scan that is reading.
double StoredReadRate(const QString& indexFile) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, indexFile, true, false);
    CIdxSQLite3Statement rows = db.PrepareStatement(
        "SELECT s.id, CAST(FileText.content AS TEXT) FROM FileText CROSS JOIN FileStat s ON "
        "s.id = FileText.docid WHERE s.present = 1");
    const auto start = Clock::now();
    qint64 bytes = 0;
    for (CIdxSQLite3Query query = rows.Query(); !query.IsDone(); query.Step()) {
        bytes += qint64(std::strlen(query.TextValue(1, "")));
    }
    return bytes / 1e6 / std::chrono::duration<double>(Clock::now() - start).count();
}

// The bench's folder: the argument, else bench-data/search beside the program.
int RunQueries(const QString& volume, const QString& indexDir, qint64 storedBytes,
               const std::vector<QString>& words) {
    TimingCallBack owner(0, TimingCallBack::Clock::now());
    CSearch search(volume, indexDir, &owner);
    if (!search.Load()) {
        std::fprintf(stderr, "serlix-bench search: the index does not load\n");
        return 1;
    }
    qint64 searchId = 0;
    QueryTiming regex;
    for (const Query& query : MakeQueries(words)) {
        const QueryTiming timing = TimeQuery(search, query, searchId);
        if (timing.totalMsP50 < 0) {
            search.Close();
            return 1;
        }
        regex = query.type == 4 ? timing : regex;
    }
    search.Close();
    // The regex search's worker count: half the cores, at least 4.
    const int cores = GetCoreCount();
    const int threads = qBound(4, cores * 50 / 100, 32767);
    const double storedMb = storedBytes / 1e6;
    const double totalRate = storedMb / (regex.totalMsP50 / 1000.0);
    std::fprintf(BenchOut(),
                 "{\"regex_scan_mb_per_s\": %.1f, \"cores\": %d, \"regex_threads\": %d, "
                 "\"regex_scan_mb_per_s_total\": %.1f, \"regex_scan_mb_per_cpu_s\": %.1f, "
                 "\"stored_mb\": %.1f, \"stored_read_mb_per_s_one_thread\": %.1f}\n",
                 totalRate / threads, cores, threads, totalRate, storedMb / regex.cpuSecondsEach,
                 storedMb, StoredReadRate(search.GetIndexFile()));
    return 0;
}

}  // namespace

int RunSearchBench(int argc, char** argv) {
    const QString folder = BenchFolder(argc, argv, "search");
    if (!UseBenchDataRoot(folder)) {
        std::fprintf(stderr, "serlix-bench search: cannot use %s\n", folder.toUtf8().constData());
        return 1;
    }
    const QString volume = folder + "/volume";
    const QString indexDir = folder + "/index";
    for (const QString& dir : {volume, indexDir}) {
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "serlix-bench search: cannot make %s\n", dir.toUtf8().constData());
            return 1;
        }
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    InitSettings();
    const std::vector<QString> words = MakeVocabulary();
    const QString indexFile = MakeIndexFilePath(indexDir, MakeIndexName(volume));
    try {
        const qint64 storedBytes = PrepareIndex(indexFile, volume, indexDir, words);
        return storedBytes < 0 ? 1 : RunQueries(volume, indexDir, storedBytes, words);
    } catch (const CIdxSQLite3Exception& e) {
        std::fprintf(stderr, "serlix-bench search: %s\n", e.Message());
        return 1;
    }
}
