// The index service's one tally of indexing work. The file-stat sync, the
// enumerator and its walkers, the change handlers and the indexer's queues
// announce work (AddTotal, AddParseTotal) and report it done (AddDone,
// AddParseDone); the status loop and the JSON-RPC service read the overall per
// cent, the bytes still to parse, the progress lines of the log and the detail map.
//
// Stages and weights: 0 sync (6), 1 scan (50), 2 network scan (0), 3 parse (44),
// 4 text index (0); the parse stage counts files, its five kinds (documents,
// archives, images, sound, vector) count files and bytes.
//
// Detail map (GetProgressDetail): stage number -> {"nSecond", "nCount",
// "nFinish"}; under "3" a map parse kind -> {"nSecond", "nCountFile",
// "nFinishFile", "nCountSize", "nFinishSize"}; only stages with work below 100 %
// (parse kinds judged by bytes); empty once the pass has finished.
//
// Threads: any. Counting is lock-free (atomics); a reset after a finished pass and
// Finish take the write side of one lock, then of the other, never both. Readers
// take no lock, so their values are advisory snapshots.
#pragma once

#include <QObject>
#include <QReadWriteLock>
#include <QVariantMap>
#include <atomic>
#include <ctime>

#include "core/Singleton.h"

enum IndexProgressStage {
    SyncIndex = 0,
    ScanFile = 1,
    ScanNetworkFile = 2,
    ParseFile = 3,
    TextIndex = 4,
};

enum IndexParseKind {
    Doc = 0,
    Archive = 1,
    Image = 2,
    Sound = 3,
    Vector = 4,
};

// One stage of the tally.
struct IndexStageProgress {
    qint8 nStage = 0;
    qint8 nWeight = 0;
    std::atomic<time_t> tStart{0};
    std::atomic<qint32> nSecond{0};
    std::atomic<qint64> nCount{0};
    std::atomic<qint64> nFinish{0};
};

// One parse kind of the tally.
struct IndexParseProgress {
    qint8 nKind = 0;
    std::atomic<time_t> tStart{0};
    std::atomic<qint32> nSecond{0};
    std::atomic<qint32> nFinishFile{0};
    std::atomic<qint32> nCountFile{0};
    std::atomic<qint64> nFinishSize{0};
    std::atomic<qint64> nCountSize{0};
};

class CIndexProgress : public QObject, public CSingleton<CIndexProgress> {
    Q_OBJECT
public:
    static constexpr int kStageCount = 5;
    static constexpr int kParseKindCount = 5;

    CIndexProgress();

    void AddTotal(int stage, qint64 count);
    // count -1: everything announced for the stage is done.
    void AddDone(int stage, qint64 count);
    // Also announces files to the parse stage (unless files is negative).
    void AddParseTotal(int kind, qint64 size, int files);
    // size -1: everything announced for the kind is done. Also reports files to
    // the parse stage.
    void AddParseDone(int kind, qint64 size, int files);
    void Finish();

    bool IsFinished() const;
    int GetPercent() const;
    // Bytes announced but not yet parsed, summed over every parse kind.
    qint64 GetDataSizeRemain() const;
    // Progress lines to standard output, and to the log file when bToFile.
    void LogProgress(bool bToFile) const;
    QVariantMap GetProgressDetail() const;

private:
    void ResetIfFinished();
    // Steps that start or advance a stage's clock and add to its announced count.
    void AnnounceStage(IndexStageProgress& stage, qint64 count);
    int StageShare(int stage) const;
    int ScanCompletion() const;
    static bool IsStageComplete(const IndexStageProgress& stage);
    static int ParseKindPercentBySize(const IndexParseProgress& kind);
    static int ParseKindPercentByFiles(const IndexParseProgress& kind);
    QVariantMap ParseKindsDetail() const;

    std::atomic<bool> bFinished{false};
    QReadWriteLock stageLock;
    IndexStageProgress stages[kStageCount];
    QReadWriteLock parseLock;
    IndexParseProgress parses[kParseKindCount];
};
