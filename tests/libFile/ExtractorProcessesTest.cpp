// Ending the helper processes this program started: only registered PIDs, only
// while they still run the recorded program, and the OCR helper only once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "ExtractorProcesses.h"
#include "OcrHelperProcess.h"
#include "TestEnvironment.h"

namespace {

// A real child that runs until it is ended.
std::unique_ptr<QProcess> StartSleeper() {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("sleep"), {QStringLiteral("60")});
    // The process id is valid only once the child has started, and the tests read it straight
    // away.
    EXPECT_TRUE(process->waitForStarted(10000));
    return process;
}

bool EndsKilled(QProcess& process) {
    // QProcess reports a child ended by a signal as CrashExit. The 10-second wait is far shorter
    // than the 60-second sleep, so a natural end cannot pass for a kill.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::CrashExit;
}

// The child is started by bare name through PATH, so it may live in another folder; the tests rely
// on this path still matching it.
const QString kSleep = QStringLiteral("/bin/sleep");

}  // namespace

TEST(ExtractorProcessesTest, EndsRegisteredExtractorsOnlyWhileTheyRunTheirProgram) {
    auto registered = StartSleeper();
    auto unregistered = StartSleeper();
    auto otherName = StartSleeper();
    auto forgotten = StartSleeper();
    // Of the four children, only this one is both registered and running the recorded program. The
    // others are never registered, registered under another program, or registered and then
    // forgotten.
    RegisterExtractorProcess(registered->processId(), kSleep);
    RegisterExtractorProcess(otherName->processId(), QStringLiteral("/x/sxdoctext"));
    RegisterExtractorProcess(forgotten->processId(), kSleep);
    ForgetExtractorProcess(forgotten->processId());

    EXPECT_EQ(EndRunningExtractors(), 1);
    EXPECT_TRUE(EndsKilled(*registered));
    for (QProcess* alive : {unregistered.get(), otherName.get(), forgotten.get()}) {
        EXPECT_TRUE(IsPidAlive(alive->processId()));
        alive->kill();
        alive->waitForFinished(10000);
    }
    // The registry outlives the test, so entries left here could reach later tests in the same
    // process.
    ForgetExtractorProcess(registered->processId());
    ForgetExtractorProcess(otherName->processId());
}

TEST(ExtractorProcessesTest, EndsTheStartedOcrHelperOnce) {
    // Holds only if earlier tests in this process left no helper recorded.
    EXPECT_FALSE(EndStartedOcrHelper());  // none started
    auto helper = StartSleeper();
    RecordStartedOcrHelper(helper->processId(), kSleep);
    EXPECT_TRUE(EndStartedOcrHelper());
    EXPECT_TRUE(EndsKilled(*helper));
    // The first successful end used up the record, so a second call finds nothing to end.
    EXPECT_FALSE(EndStartedOcrHelper());
}

TEST(ExtractorProcessesTest, LeavesAnOcrHelperWhosePidNowRunsAnotherProgram) {
    auto other = StartSleeper();
    // Recording a live pid under a different program imitates a pid that the system has reused.
    RecordStartedOcrHelper(other->processId(), QStringLiteral("/x/sxohelper"));
    EXPECT_FALSE(EndStartedOcrHelper());
    EXPECT_TRUE(IsPidAlive(other->processId()));
    other->kill();
    other->waitForFinished(10000);
}
