// The merge hand-shake between the real index service and the search program:
// the service rebuilds a drive index the damage marker condemns and, around
// replacing its file, asks the program's local service (CRpcServerGUI wired to the
// search manager by ManagerHandshake) to let go of the drive's index and to take
// it back. The manager holds no descriptor of the index's files while they are
// replaced, reopens the new file afterwards, and finds the document again once the
// service has indexed it anew.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include "ServiceDataRoot.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "front/RpcServerGUI.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "store/IndexFormat.h"

namespace {

constexpr int kServiceWaitMs = 120000;

// Descriptors of this process open on indexFile, its log or its log index.
int OpenIndexDescriptors(const QString& indexFile) {
    const QFileInfo info(indexFile);
    const QString prefix = info.absolutePath() + "/" + info.completeBaseName() + ".";
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        count += QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(prefix) ? 1 : 0;
    }
    return count;
}

// The program's hand-shake with each call recorded as "try|finish drive answer
// descriptors", the descriptors counted once the manager has answered.
class RecordedHandshake {
public:
    RecordedHandshake(CSearchMgr* manager, const QString& indexFile)
        : m_real(CRpcServerGUI::ManagerHandshake(manager)), m_indexFile(indexFile) {}

    CRpcServerGUI::MergeHandshake Wrapped() {
        CRpcServerGUI::MergeHandshake merge;
        merge.tryMerge = [this](const QString& drive) {
            return Record("try", drive, m_real.tryMerge(drive));
        };
        merge.finishMerge = [this](const QString& drive) {
            return Record("finish", drive, m_real.finishMerge(drive));
        };
        return merge;
    }

    QStringList Calls() {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }

private:
    bool Record(const char* call, const QString& drive, bool answer) {
        const int open = OpenIndexDescriptors(m_indexFile);
        QMutexLocker locker(&m_mutex);
        m_calls << QString("%1 %2 %3 %4")
                       .arg(call, drive)
                       .arg(answer)
                       .arg(open > 0 ? "open" : "closed");
        return answer;
    }

    CRpcServerGUI::MergeHandshake m_real;
    QString m_indexFile;
    QMutex m_mutex;
    QStringList m_calls;
};

class MergeHandshakeServiceTest : public sxtest::ServiceDataRootTest {};

TEST_F(MergeHandshakeServiceTest, ARebuiltIndexIsLetGoThenReopenedAndFindsTheDocumentAgain) {
    LoadToTheEnd();
    const QString drive = GetPathDevice(m_tree);
    const QString indexFile = TreeIndexFile();
    ASSERT_TRUE(m_mgr->DriveIndexes().Contains(drive)) << drive.toStdString();
    ASSERT_TRUE(sxtest::WaitUntil([this] { return FindsOneFile("hello"); }, kServiceWaitMs));
    ASSERT_GT(OpenIndexDescriptors(indexFile), 0) << "the manager reads the index";

    sxtest::RecordingRpcWindow window;
    RecordedHandshake handshake(m_mgr.get(), indexFile);
    CRpcServerGUI program(&window, handshake.Wrapped());
    ASSERT_TRUE(program.Start());

    // The service finds the marker at its next start and rebuilds the index.
    QtServiceController controller(IndexServiceName());
    ASSERT_TRUE(controller.stop());
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !controller.isRunning(); }, kServiceWaitMs));
    ASSERT_TRUE(SetIndexDamageMarker(indexFile, true));
    ASSERT_TRUE(sxtest::WriteFile(m_tree + "/fresh.txt", "rebuilt world"));
    ASSERT_TRUE(controller.start());

    ASSERT_TRUE(sxtest::WaitUntil([&] { return handshake.Calls().size() >= 2; }, kServiceWaitMs))
        << handshake.Calls().join('\n').toStdString();
    EXPECT_EQ(handshake.Calls(),
              QStringList({"try " + drive + " 1 closed", "finish " + drive + " 1 open"}));
    EXPECT_TRUE(window.Calls().isEmpty());
    // The rebuilt index starts empty; the service's sync at start indexes the
    // folder again, and the reopened index finds both the old document and one
    // that only the new file holds.
    EXPECT_TRUE(sxtest::WaitUntil([this] { return FindsOneFile("rebuilt"); }, kServiceWaitMs));
    EXPECT_TRUE(FindsOneFile("service"));
}

}  // namespace
