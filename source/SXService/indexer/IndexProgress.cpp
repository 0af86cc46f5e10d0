// The progress tally: lock-free counting, the reset of a new pass, and the derived
// per cent, bytes left, log lines and detail map. Any thread.
#include "indexer/IndexProgress.h"

#include <QWriteLocker>

#include "core/AppPath.h"
#include "log/Logger.h"

namespace {

// Stage weights in per cent: scanning and parsing carry the visible progress.
const qint8 kStageWeights[CIndexProgress::kStageCount] = {6, 50, 0, 44, 0};

// Indexed by stage number, so the order must follow IndexProgressStage. The placeholders take the
// per cent, the finished amount and the announced amount; the bare "%" after "%1" is printed as it
// stands.
const char* const kStageLines[CIndexProgress::kStageCount] = {
    "Sync index :\t%1%, %2/%3.", "Scan file :\t%1%, %2/%3.", "Scan network file :\t%1%, %2/%3.",
    "Parse file :\t%1%, %2/%3.", "Text index :\t%1%, %2/%3."};

// Indexed by nKind, so the order must follow IndexParseKind; LogProgress appends the figures.
const char* const kParsePrefixes[CIndexProgress::kParseKindCount] = {
    "Parse doc :\t", "Parse archive :\t", "Parse image :\t", "Parse sound :\t", "Parse vector :\t"};

// Guards the array accesses of the Add methods, which ignore a call with a number out of range.
bool IsStageIndex(int stage) {
    return stage >= 0 && stage < CIndexProgress::kStageCount;
}
bool IsKindIndex(int kind) {
    return kind >= 0 && kind < CIndexProgress::kParseKindCount;
}

qint32 SecondsSince(time_t start) {
    return static_cast<qint32>(time(nullptr) - start);
}

}  // namespace

// Sets the stage numbers, weights and kind numbers, which are plain fields: no other method writes
// them, so readers on other threads need no atomics for them.
CIndexProgress::CIndexProgress() {
    const time_t now = time(nullptr);
    for (int i = 0; i < kStageCount; ++i) {
        stages[i].nStage = static_cast<qint8>(i);
        stages[i].nWeight = kStageWeights[i];
        stages[i].tStart = now;
    }
    for (int i = 0; i < kParseKindCount; ++i) {
        parses[i].nKind = static_cast<qint8>(i);
        parses[i].tStart = now;
    }
}

// Only the thread that clears the flag resets, so a pass is reset once.
void CIndexProgress::ResetIfFinished() {
    bool finished = true;
    // The exchange succeeds for one caller per finished pass; in an unfinished pass it fails and
    // the counts stay.
    if (!bFinished.compare_exchange_strong(finished, false)) {
        return;
    }
    const time_t now = time(nullptr);
    {
        QWriteLocker lock(&stageLock);
        for (IndexStageProgress& stage : stages) {
            stage.nCount = 0;
            stage.nFinish = 0;
            stage.nSecond = 0;
            stage.tStart = now;
        }
    }
    QWriteLocker lock(&parseLock);
    for (IndexParseProgress& kind : parses) {
        kind.nFinishFile = 0;
        kind.nCountFile = 0;
        kind.nFinishSize = 0;
        kind.nCountSize = 0;
        kind.nSecond = 0;
        kind.tStart = now;
    }
}

// The first announcement of a pass starts the clock, later ones refresh the elapsed seconds.
// Announcing 10 and, 30 seconds later, 5 more leaves nCount 15 and nSecond 30. The zero test has
// to come before the addition, or the clock would not start.
void CIndexProgress::AnnounceStage(IndexStageProgress& stage, qint64 count) {
    if (stage.nCount == 0) {
        stage.nSecond = 0;
        stage.tStart = time(nullptr);
    } else {
        stage.nSecond = SecondsSince(stage.tStart);
    }
    stage.nCount += count;
}

void CIndexProgress::AddTotal(int stage, qint64 count) {
    if (count < 0 || !IsStageIndex(stage)) {
        return;
    }
    // Must come before the count is added, since a reset afterwards would wipe the new work. A
    // count of 0 also gets here and so reopens a finished tally.
    ResetIfFinished();
    AnnounceStage(stages[stage], count);
}

// Unlike AddTotal this does not reset, so a late report after Finish leaves the pass finished.
void CIndexProgress::AddDone(int stage, qint64 count) {
    if (!IsStageIndex(stage)) {
        return;
    }
    IndexStageProgress& record = stages[stage];
    if (count == -1) {
        record.nFinish = record.nCount.load();
    } else {
        record.nFinish += count;
    }
    // Caps the finished count at the announced one: with 10 announced and 8 done, reporting 5 more
    // gives 13 and then 10. Work therefore has to be announced first; 5 reported against a count
    // of 0 ends as 0.
    if (record.nFinish >= record.nCount) {
        record.nFinish = record.nCount.load();
        record.nSecond = SecondsSince(record.tStart);
    }
}

void CIndexProgress::AddParseTotal(int kind, qint64 size, int files) {
    if (size < 0 || !IsKindIndex(kind)) {
        return;
    }
    ResetIfFinished();
    IndexParseProgress& record = parses[kind];
    // A kind's clock starts with its first bytes, not its first files.
    if (record.nCountSize == 0) {
        record.nSecond = 0;
        record.tStart = time(nullptr);
    } else {
        record.nSecond = SecondsSince(record.tStart);
    }
    record.nCountFile += files;
    record.nCountSize += size;
    if (files >= 0) {
        // The reset is already done and the stage index is a constant, so AddTotal's checks are
        // not needed. Zero files still refresh the stage's clock.
        AnnounceStage(stages[ParseFile], files);
    }
}

void CIndexProgress::AddParseDone(int kind, qint64 size, int files) {
    if (!IsKindIndex(kind)) {
        return;
    }
    IndexParseProgress& record = parses[kind];
    if (size == -1) {
        record.nFinishFile = record.nCountFile.load();
        record.nFinishSize = record.nCountSize.load();
    } else {
        record.nFinishFile += files;
        record.nFinishSize += size;
    }
    // With 4 files and 1000 bytes announced, 3 files that make up the 1000 bytes bring the file
    // count to 4 as well.
    if (record.nFinishSize >= record.nCountSize) {
        // Complete by bytes, whatever the file counts say.
        record.nFinishFile = record.nCountFile.load();
        record.nFinishSize = record.nCountSize.load();
        record.nSecond = SecondsSince(record.tStart);
    }
    // AddDone gives -1 its own meaning, so files of -1 completes the whole parse stage, across all
    // kinds, while size -1 completes only this kind.
    AddDone(ParseFile, files);
}

void CIndexProgress::Finish() {
    {
        QWriteLocker lock(&stageLock);
        for (IndexStageProgress& stage : stages) {
            stage.nFinish = stage.nCount.load();
        }
    }
    {
        QWriteLocker lock(&parseLock);
        for (IndexParseProgress& kind : parses) {
            kind.nFinishFile = kind.nCountFile.load();
            kind.nFinishSize = kind.nCountSize.load();
        }
    }
    // Set after the records are filled: ResetIfFinished acts only on a true flag, so work
    // announced while an open pass is being finished cannot zero them halfway.
    bFinished = true;
}

bool CIndexProgress::IsFinished() const {
    return bFinished;
}

// Scan completion in per cent over stages 1 and 2; 0 when nothing is known.
int CIndexProgress::ScanCompletion() const {
    const qint64 total = stages[ScanFile].nCount + stages[ScanNetworkFile].nCount;
    const qint64 done = stages[ScanFile].nFinish + stages[ScanNetworkFile].nFinish;
    if (total <= 0 || done <= 0) {
        return 0;
    }
    // Multiplied before dividing, as integer division would otherwise give 0 until the end: 30 of
    // 40 files is 3000 / 40 = 75.
    return static_cast<int>(done * 100 / total);
}

// A stage's share of 100 per cent; parsing is scaled by how far scanning got,
// since files not yet found cannot be parsed.
int CIndexProgress::StageShare(int stage) const {
    const IndexStageProgress& record = stages[stage];
    const qint64 count = record.nCount;
    // The count must be above 0, which GetPercent checks before it calls.
    int share = static_cast<int>(double(record.nFinish) / double(count) * record.nWeight);
    share = std::min<int>(share, record.nWeight);
    // With 30 of 60 files parsed the share is 22 of 44; at a scan completion of 50 it becomes 11.
    // If no scan work is known, it drops to 0 and GetPercent shows 1 instead.
    if (stage == ParseFile && share > 0) {
        share = share * ScanCompletion() / 100;
    }
    return share;
}

// Adds up the shares of the stages that have work. Scanning at 50 of 100 files gives 25, parsing
// 30 of 60 files at that point gives 11, so the result is 36. A stage without work adds nothing,
// so the sum can stay below 100 until Finish sets the flag.
int CIndexProgress::GetPercent() const {
    if (bFinished) {
        return 100;
    }
    int sum = 0;
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (stages[stage].nCount <= 0) {
            continue;
        }
        const int share = StageShare(stage);
        // A started stage always shows.
        sum += (stages[stage].nWeight > 0 && share <= 0) ? 1 : share;
    }
    return sum;
}

qint64 CIndexProgress::GetDataSizeRemain() const {
    qint64 remain = 0;
    for (const IndexParseProgress& kind : parses) {
        // Clamped per kind, because AddParseDone adds before it caps: a reader in between may see
        // more finished than announced, and that excess must not reduce another kind's remainder.
        remain += std::max<qint64>(0, kind.nCountSize - kind.nFinishSize);
    }
    return remain;
}

// Divides by nCount, so the caller must first check that it is at least 1. The division rounds
// down: 199 of 200 gives 99 and is not complete.
bool CIndexProgress::IsStageComplete(const IndexStageProgress& stage) {
    return stage.nFinish >= 1 && stage.nFinish * 100 / stage.nCount == 100;
}

// Returns 0 only for a kind without announced bytes; started work shows at least 1, so 5 of 1000
// bytes gives 1. ParseKindsDetail relies on this to tell idle kinds from slow ones.
int CIndexProgress::ParseKindPercentBySize(const IndexParseProgress& kind) {
    if (kind.nCountSize <= 0) {
        return 0;
    }
    if (kind.nFinishSize > 0) {
        const int percent = static_cast<int>(kind.nFinishSize * 100 / kind.nCountSize);
        if (percent != 0) {
            return percent;
        }
    }
    return 1;
}

int CIndexProgress::ParseKindPercentByFiles(const IndexParseProgress& kind) {
    if (kind.nCountFile < 1) {
        return 0;
    }
    if (kind.nFinishFile >= 1) {
        // Widened to 64 bits because the product would overflow 32 bits from 21,474,837 files on.
        const int percent = static_cast<int>(qint64(kind.nFinishFile) * 100 / kind.nCountFile);
        if (percent != 0) {
            return percent;
        }
    }
    return 1;
}

void CIndexProgress::LogProgress(bool bToFile) const {
    const int targets = bToFile ? LOG_ALL : LOG_STDOUT;
    if (bFinished) {
        WriteLog(targets, __FILE_NAME__, __LINE__, QStringLiteral("Index progress: 100%."));
        return;
    }
    WriteLog(targets, __FILE_NAME__, __LINE__,
             QStringLiteral("Index progress:\t%1%.").arg(GetPercent()));
    for (int stage = 0; stage < kStageCount; ++stage) {
        const IndexStageProgress& record = stages[stage];
        // Both counters are read once, so the per cent and the figures printed beside it agree
        // even while other threads count.
        const qint64 count = record.nCount;
        const qint64 finish = record.nFinish;
        if (count < 1) {
            continue;
        }
        const qint64 computed = finish >= 1 ? finish * 100 / count : 0;
        // Work that has barely begun is shown as 1: 1 of 400 computes to 0.
        const qint64 percent = computed >= 1 ? computed : 1;
        if (percent == 100) {
            continue;
        }
        if (stage == ParseFile) {
            for (const IndexParseProgress& kind : parses) {
                // Judged by files here but by bytes in ParseKindsDetail, so a kind can be listed
                // in one and absent from the other.
                const int kindPercent = ParseKindPercentByFiles(kind);
                if (kindPercent <= 0 || kindPercent >= 100) {
                    continue;
                }
                const QString line = QString::fromLatin1(kParsePrefixes[kind.nKind]) +
                                     QStringLiteral("%1%, %2/%3, %4/%5.")
                                         .arg(kindPercent)
                                         .arg(formatByteSize(kind.nFinishSize.load()))
                                         .arg(formatByteSize(kind.nCountSize.load()))
                                         .arg(kind.nFinishFile.load())
                                         .arg(kind.nCountFile.load());
                WriteLog(targets, __FILE_NAME__, __LINE__, line);
            }
        }
        // The text index stage is counted in bytes, so its amounts are printed as sizes; the other
        // stages print plain numbers.
        const bool bytes = stage == TextIndex;
        const QString line = QString::fromLatin1(kStageLines[stage])
                                 .arg(percent)
                                 .arg(bytes ? formatByteSize(finish) : QString::number(finish))
                                 .arg(bytes ? formatByteSize(count) : QString::number(count));
        WriteLog(targets, __FILE_NAME__, __LINE__, line);
    }
}

QVariantMap CIndexProgress::ParseKindsDetail() const {
    QVariantMap kinds;
    for (const IndexParseProgress& kind : parses) {
        const int percent = ParseKindPercentBySize(kind);
        // 0 means nothing was announced and 100 means done; neither is reported.
        if (percent == 0 || percent == 100) {
            continue;
        }
        kinds.insert(QString::number(kind.nKind),
                     QVariantMap{{"nSecond", int(kind.nSecond)},
                                 {"nCountFile", int(kind.nCountFile)},
                                 {"nFinishFile", int(kind.nFinishFile)},
                                 {"nCountSize", qint64(kind.nCountSize)},
                                 {"nFinishSize", qint64(kind.nFinishSize)}});
    }
    return kinds;
}

QVariantMap CIndexProgress::GetProgressDetail() const {
    QVariantMap detail;
    if (bFinished) {
        return detail;
    }
    for (int stage = 0; stage < kStageCount; ++stage) {
        const IndexStageProgress& record = stages[stage];
        // The count test must stay first, as it keeps IsStageComplete from dividing by zero.
        if (record.nCount < 1 || IsStageComplete(record)) {
            continue;
        }
        if (stage == ParseFile) {
            const QVariantMap kinds = ParseKindsDetail();
            // The parse stage is left out when no kind is in progress by bytes, even if its own
            // file count is still short.
            if (!kinds.isEmpty()) {
                detail.insert(QString::number(stage), kinds);
            }
            continue;
        }
        detail.insert(QString::number(stage), QVariantMap{{"nSecond", int(record.nSecond)},
                                                          {"nCount", qint64(record.nCount)},
                                                          {"nFinish", qint64(record.nFinish)}});
    }
    return detail;
}
