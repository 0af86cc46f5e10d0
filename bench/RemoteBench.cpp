// The remote-search benchmark; see the header.
#include "RemoteBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "BenchOutput.h"
#include "BenchWindow.h"
#include "front/Hash64.h"
#include "grpc/RemoteSearchBackEnd.h"
#include "grpc/SxGrpcService.h"
#include "grpc/gRpcRemoteSearch.h"

namespace {

// Runs a gRPC server and its client in one process and times a single search, two rounds of path
// lookups and a run of text fetches between them. The client's search makes the server call the
// back end, which delivers rows from a thread of its own. They come back over loopback to the
// timing callback, whose atomics the main thread polls. The steps run in a fixed order, because
// the second lookup round and the memory figure depend on what ran before them.
constexpr uint kLibrary = 1;
constexpr int kBatch = 150;
constexpr int kLookups = 1000;
constexpr int kTextBytes = 1024 * 1024;

// One library, one drive: N hits in batches, then its end. Any thread.
class BenchBackEnd : public IRemoteSearchBackEnd {
public:
    // The text is 1 Mi characters of 'x': 1 MiB once encoded as UTF-8, 2 MiB as a QString.
    explicit BenchBackEnd(int hits) : m_hits(hits), m_text(kTextBytes, QChar('x')) {}
    ~BenchBackEnd() override {
        // Deliver reads members of this object, and destroying a thread that is still joinable
        // ends the program, so each one is joined before the members go.
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    bool CheckLibraryPassword(uint libraryId, quint64 hash) override {
        return libraryId == kLibrary && hash == Hash64("pw");
    }
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info) override {
        info.id = libraryId;
        info.share = true;
        info.folders = QStringList{"/bench"};
        return libraryId == kLibrary;
    }
    void SearchLibrary(uint, const QString&, const QString&, const QString&, int, bool,
                       ISearchCallBack* callback) override {
        callback->OnIndexSearchesStarted(1);
        // Delivery runs on its own thread, so this call returns before the rows are out; the
        // callback has to live until Deliver has made its last call.
        m_threads.emplace_back([this, callback] { Deliver(callback); });
    }
    void CancelSearch(qint64) override {}
    bool GetFilePath(qint64 fileId, QString& path) override {
        path = QString("/bench/%1.txt").arg(fileId);
        return true;
    }
    bool GetFileInfo(qint64 fileId, SearchFileInfo& info) override {
        info.modifyTime = 1700000000;
        info.size = kTextBytes;
        return GetFilePath(fileId, info.path);
    }
    bool GetFileText(qint64, QString& text) override {
        // QString shares its data, so this assignment copies no characters.
        text = m_text;
        return true;
    }
    bool GetSnippet(qint64, const QString&, int, QString&) override { return false; }

private:
    void Deliver(ISearchCallBack* callback) {
        // Ids run from 1 to m_hits and the last batch may be short: 1000 hits give six batches of
        // 150 and a seventh with ids 901 to 1000.
        for (int first = 1; first <= m_hits; first += kBatch) {
            QList<CSearchHit> rows;
            for (int id = first; id < first + kBatch && id <= m_hits; ++id) {
                rows << CSearchHit{id, 1.0, 0};
            }
            callback->OnResultRows(rows);
        }
        callback->OnRowCount(m_hits);
        callback->OnIndexSearchFinished();
    }

    const int m_hits;
    const QString m_text;
    std::vector<std::thread> m_threads;
};

// Notes the time of the first rows and of the end.
class TimingCallBack : public ISearchCallBack {
public:
    TimingCallBack() { m_clock.start(); }
    qint64 GetSearchId() override { return 1; }
    void OnResultRows(const QList<CSearchHit>& rows) override {
        // Only the first batch finds -1 and stores its time. A failed exchange overwrites its
        // expected value, hence a fresh local for each call.
        qint64 none = -1;
        m_firstRowsMs.compare_exchange_strong(none, m_clock.elapsed());
        m_rows += rows.size();
    }
    void OnRowCount(int) override {}
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override { m_totalMs = m_clock.elapsed(); }
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int code) override { m_code = code; }

    QElapsedTimer m_clock;
    std::atomic<qint64> m_firstRowsMs{-1};
    std::atomic<qint64> m_totalMs{-1};
    std::atomic<int> m_rows{0};
    std::atomic<int> m_code{0};
};

int HitsArgument(int argc, char** argv) {
    // The bound keeps argv[i + 1] valid, so a trailing --hits without a value falls through to the
    // default.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--hits") == 0) {
            return std::atoi(argv[i + 1]);
        }
    }
    return 10000;
}

// Polls every millisecond for up to five minutes; m_totalMs stays at -1 until the end of the
// search arrives.
bool WaitEnd(const TimingCallBack& callback) {
    QElapsedTimer waited;
    waited.start();
    while (callback.m_totalMs < 0 && waited.elapsed() < 300000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return callback.m_totalMs >= 0;
}

qint64 TimeLookups(CgRpcRemoteSearch& client) {
    QElapsedTimer clock;
    clock.start();
    QString path;
    for (int id = 1; id <= kLookups; ++id) {
        client.GetFilePath(id, path, true);
    }
    return clock.elapsed();
}

}  // namespace

int RunRemoteBench(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // At least kLookups hits, so ids 1 to 1000 in the later loops are all ids the search
    // delivered; --hits 20 or a word that is no number runs with 1000.
    const int hits = qMax(kLookups, HitsArgument(argc, argv));
    BenchBackEnd backEnd(hits);
    CSxGrpcService server(&backEnd);
    // Port 0 lets the system pick a free port, which is why the client's address is built from
    // BoundPort after the start.
    server.Start("0.0.0.0", "0");
    if (!server.IsRunning()) {
        std::fprintf(stderr, "remote: the server did not start\n");
        return 1;
    }
    CgRpcRemoteSearch client(QString("127.0.0.1:%1").arg(server.BoundPort()));
    TimingCallBack callback;
    client.Search(kLibrary, "x", "", "", 1, false, Hash64("pw"), &callback);
    // Deliver reports the end after its last batch, so the row count is compared only once the end
    // has come.
    if (!WaitEnd(callback) || callback.m_rows != hits) {
        std::fprintf(stderr, "remote: the search did not deliver its %d rows\n", hits);
        return 1;
    }
    // Both rounds ask for the same ids; swapping them or adding lookups before the first would
    // change what cold and warm mean.
    const qint64 cold = TimeLookups(client);
    const qint64 warm = TimeLookups(client);
    // Reset here so that the peak printed below covers the text fetches and not an earlier peak of
    // the search or the lookups.
    ResetPeakResident();
    QString text;
    for (int id = 1; id <= kLookups; ++id) {
        client.GetFileText(id, text);
    }
    std::fprintf(BenchOut(),
                 "{\"bench\":\"remote\",\"hits\":%d,\"first_rows_ms\":%lld,\"total_ms\":%lld,"
                 "\"getinfo_cold_ms\":%lld,\"getinfo_warm_ms\":%lld,\"texts\":%d,"
                 "\"text_bytes\":%d,\"client_peak_rss_mb\":%.1f,\"texts_budget_mb\":%d}\n",
                 hits, qint64(callback.m_firstRowsMs), qint64(callback.m_totalMs), cold, warm,
                 kLookups, kTextBytes, PeakResidentMb(),
                 CgRpcRemoteSearch::kTextBudgetBytes / (1024 * 1024));
    return 0;
}
