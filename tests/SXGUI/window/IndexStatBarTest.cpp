// The index status bar against a status block written by the test, a fake index
// service in this process and one that accepts and never answers: the labels,
// text and relay signals of each state, the progress-detail tool tip, and a window
// that keeps serving its events while the service is silent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <memory>

#include "QJsonRpcLocalServer.h"
#include "QJsonRpcService.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "front/MsgLoopGlobal.h"
#include "store/IndexStat.h"
#include "window/IndexStatBar.h"

// An index service that answers the bar's questions with set values.
class BarFakeIndexer : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.Indexer")
public:
    int m_nProgress = 0;
    qint64 m_nRemain = 0;
    QVariantMap m_detail;

public Q_SLOTS:
    QJsonValue GetProgress() { return m_nProgress; }
    QJsonValue GetDataSizeRemain() { return QJsonValue(double(m_nRemain)); }
    QJsonValue GetProgressDetail() { return QJsonObject::fromVariantMap(m_detail); }
};

namespace {

constexpr qint64 kTwoMiB = 2 * 1048576;

QString Pack(int id) {
    return sxtest::PackText(id);
}

class IndexStatBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test environment gives this process a block name of its own.
        m_name = CIndexStat::BlockName(IndexStatKindIndex);
        ASSERT_EQ(m_name, qgetenv("SX_INDEX_STAT_NAME"));
        shm_unlink(m_name.constData());
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        m_pIndexChanged = std::make_unique<QSignalSpy>(CMsgLoopGlobal::Instance(),
                                                       &CMsgLoopGlobal::msgIndexChanged);
        m_pReloadExts = std::make_unique<QSignalSpy>(CMsgLoopGlobal::Instance(),
                                                     &CMsgLoopGlobal::msgReloadExts);
    }

    void TearDown() override {
        m_pBar.reset();
        shm_unlink(m_name.constData());
        QFile::remove(IndexerSocketPath());
    }

    // A bar whose timer stays still: the test polls.
    CIndexStatBar& MakeBar() {
        auto running = m_running;
        m_pBar = std::make_unique<CIndexStatBar>(nullptr, [running] { return running->load(); });
        m_pBar->findChild<QTimer*>("PollTimer")->stop();
        m_pBar->show();
        return *m_pBar;
    }

    bool Poll() {
        QSignalSpy applied(m_pBar.get(), &CIndexStatBar::msgStatApplied);
        m_pBar->onSyncIndexStat();
        return sxtest::WaitUntil([&] { return applied.count() > 0; });
    }

    static void WriteBlock(qint32 state, qint32 percent, qint64 remain, qint32 renew) {
        CIndexStat stat;
        ASSERT_TRUE(stat.IsMapped());
        IndexStatBlock* block = stat.Block();
        block->nState = state;
        block->nPercent = percent;
        block->nRemain = remain;
        block->nRenewCount = renew;
    }

    // A block too short to map: the bar must ask the service instead.
    void MakeBlockUnshareable() {
        shm_unlink(m_name.constData());
        const int fd = shm_open(m_name.constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 8), 0);
        ::close(fd);
    }

    QLabel* Label(const QString& tip) const {
        for (QLabel* label : m_pBar->findChildren<QLabel*>()) {
            if (!tip.isEmpty() && label->toolTip() == tip) {
                return label;
            }
        }
        return nullptr;
    }
    QLabel* TextLabel() const {
        for (QLabel* label : m_pBar->findChildren<QLabel*>()) {
            if (label->toolTip().isEmpty()) {
                return label;
            }
        }
        return nullptr;
    }

    // Which icon shows: "busy", "finished", "stopped", or "" (several or none).
    QString ShownIcon() const {
        QStringList shown;
        if (Label(Pack(1166))->isVisible())
            shown << "busy";
        if (Label(Pack(1167))->isVisible())
            shown << "finished";
        if (Label(Pack(1168))->isVisible())
            shown << "stopped";
        return shown.size() == 1 ? shown.first() : QString();
    }

    void Shoot(const QString& name) { sxtest::SaveScreenshot(m_pBar.get(), "window", name); }

    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<CIndexStatBar> m_pBar;
    std::unique_ptr<QSignalSpy> m_pIndexChanged;
    std::unique_ptr<QSignalSpy> m_pReloadExts;
    QByteArray m_name;
};

TEST_F(IndexStatBarTest, StartsFinishedWithTheOtherIconsHidden) {
    CIndexStatBar& bar = MakeBar();
    EXPECT_EQ(ShownIcon(), "finished");
    EXPECT_TRUE(TextLabel()->text().isEmpty());
    EXPECT_FALSE(bar.IsBusy());
    Shoot("indexbar-initial");
}

TEST_F(IndexStatBarTest, BlockStatesDriveIconsTextAndRelaySignals) {
    CIndexStatBar& bar = MakeBar();
    // Indexing with more than 1 MiB left: busy, " 42%", a re-read on every poll.
    WriteBlock(IndexStatWorking, 42, kTwoMiB, 0);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "busy");
    EXPECT_TRUE(bar.IsBusy());
    EXPECT_EQ(TextLabel()->text(), " 42%");
    Shoot("indexbar-busy");
    ASSERT_TRUE(Poll());
    EXPECT_EQ(m_pReloadExts->count(), 2);
    WriteBlock(IndexStatWorking, 7, 1048576, 0);  // exactly 1 MiB: no re-read
    ASSERT_TRUE(Poll());
    EXPECT_EQ(TextLabel()->text(), "  7%");
    EXPECT_EQ(m_pReloadExts->count(), 2);
    EXPECT_EQ(m_pIndexChanged->count(), 0);

    // Finished: finished icon, empty text, one index change however often polled.
    WriteBlock(IndexStatDone, 100, 0, 0);
    ASSERT_TRUE(Poll());
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "finished");
    EXPECT_TRUE(TextLabel()->text().isEmpty());
    EXPECT_FALSE(bar.IsBusy());
    EXPECT_EQ(m_pIndexChanged->count(), 1);
    Shoot("indexbar-finished");

    // Each new renew generation: exactly one more change.
    for (const qint32 renew : {1, 2}) {
        WriteBlock(IndexStatDone, 100, 0, renew);
        ASSERT_TRUE(Poll());
        ASSERT_TRUE(Poll());
        EXPECT_EQ(m_pIndexChanged->count(), 1 + renew);
        EXPECT_EQ(ShownIcon(), "finished");
    }
}

TEST_F(IndexStatBarTest, ServiceThatGoesAndComesBackShowsStopThenBusy) {
    CIndexStatBar& bar = MakeBar();
    WriteBlock(IndexStatWorking, 30, 0, 0);
    ASSERT_TRUE(Poll());
    m_running->store(false);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "stopped");
    EXPECT_TRUE(TextLabel()->text().isEmpty());
    Shoot("indexbar-stopped");
    // Later polls without the service change nothing, even a changed label.
    TextLabel()->setText("kept");
    ASSERT_TRUE(Poll());
    EXPECT_EQ(TextLabel()->text(), "kept");
    m_running->store(true);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "busy");
    EXPECT_EQ(TextLabel()->text(), " 30%");
    EXPECT_TRUE(bar.IsBusy());
}

TEST_F(IndexStatBarTest, FirstPollWithoutServiceStops) {
    m_running->store(false);
    MakeBar();
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "stopped");
    EXPECT_EQ(m_pIndexChanged->count(), 0);
}

TEST_F(IndexStatBarTest, FinishedIndexAtStartIsAnnouncedOncePerGeneration) {
    WriteBlock(IndexStatDone, 100, 0, 7);
    MakeBar();
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(Poll());
    }
    EXPECT_EQ(m_pIndexChanged->count(), 1);
    EXPECT_EQ(ShownIcon(), "finished");
}

TEST_F(IndexStatBarTest, ProgressAboveHundredOnlyEmptiesTheText) {
    MakeBar();
    WriteBlock(IndexStatWorking, 50, 0, 0);
    ASSERT_TRUE(Poll());
    WriteBlock(IndexStatWorking, 101, 0, 0);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "busy");
    EXPECT_TRUE(TextLabel()->text().isEmpty());
}

TEST_F(IndexStatBarTest, WithoutASharedBlockTheServiceIsAsked) {
    MakeBlockUnshareable();
    QJsonRpcLocalServer server;
    auto* service = new BarFakeIndexer();  // the server owns it
    ASSERT_TRUE(server.addService(service));
    ASSERT_TRUE(server.listenUserOnly(IndexerSocketPath()));
    CIndexStatBar& bar = MakeBar();
    service->m_nProgress = 64;
    service->m_nRemain = kTwoMiB;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(TextLabel()->text(), " 64%");
    EXPECT_TRUE(bar.IsBusy());
    EXPECT_EQ(m_pReloadExts->count(), 1);
    service->m_nProgress = 100;
    ASSERT_TRUE(Poll());
    EXPECT_EQ(ShownIcon(), "finished");
    EXPECT_EQ(m_pIndexChanged->count(), 1);

    // No service to connect to: the text empties, the icons stay.
    server.close();
    QFile::remove(IndexerSocketPath());
    TextLabel()->setText("stale");
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(TextLabel()->text().isEmpty());
    EXPECT_EQ(ShownIcon(), "finished");
}

TEST_F(IndexStatBarTest, DetailTextListsFilesAndBytesStillToParse) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    const QVariantMap kind0{
        {"nCountFile", 10}, {"nFinishFile", 4}, {"nCountSize", 4096}, {"nFinishSize", 1024}};
    const QVariantMap kind1{
        {"nCountFile", 3}, {"nFinishFile", 3}, {"nCountSize", 100}, {"nFinishSize", 0}};
    const QVariantMap stage3{{"0", kind0}, {"1", kind1}, {"9", kind0}};
    const QString text = CIndexStatBar::DetailText(57, {{"3", stage3}});
    const QStringList expected{Pack(1430) + ":\t57%",
                               Pack(1433) + ":\t6\t(" + formatByteSize(3072) + ")",
                               Pack(1434) + ":\t0\t(" + formatByteSize(100) + ")", "", Pack(1463)};
    EXPECT_EQ(text.split('\n'), expected);
    // The last note set wins; unknown stages add nothing; no note, no empty line.
    EXPECT_EQ(CIndexStatBar::DetailText(5, {{"1", 0}, {"2", 0}, {"7", 0}}).split('\n'),
              QStringList({Pack(1430) + ":\t5%", "", Pack(1462)}));
    EXPECT_EQ(CIndexStatBar::DetailText(5, {}), Pack(1430) + ":\t5%");
}

TEST_F(IndexStatBarTest, PointingAtTheTextShowsTheServicesDetail) {
    QJsonRpcLocalServer server;
    auto* service = new BarFakeIndexer();  // the server owns it
    service->m_nProgress = 12;
    service->m_detail = {{"2", QVariantMap()}};
    ASSERT_TRUE(server.addService(service));
    ASSERT_TRUE(server.listenUserOnly(IndexerSocketPath()));
    MakeBar();
    WriteBlock(IndexStatWorking, 12, 0, 0);
    ASSERT_TRUE(Poll());
    QLabel* text = TextLabel();
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), text->mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(QCoreApplication::sendEvent(text, &event));
    const QString expected = "<pre>" + Pack(1430) + ":\t12%\n\n" + Pack(1462) + "</pre>";
    EXPECT_TRUE(sxtest::WaitUntil([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), expected);
    QToolTip::hideText();
}

// Listens on the index service's socket and never accepts: connections complete
// in the backlog and requests go unanswered.
class SilentSocket {
public:
    SilentSocket() {
        const QString path = IndexerSocketPath();
        QDir().mkpath(QFileInfo(path).path());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
        m_bListening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::listen(m_fd, 8) == 0;
    }
    ~SilentSocket() { ::close(m_fd); }
    bool Listening() const { return m_bListening; }

private:
    int m_fd = -1;
    bool m_bListening = false;
};

TEST_F(IndexStatBarTest, SilentServiceNeverStallsTheWindow) {
    MakeBlockUnshareable();
    SilentSocket silent;
    ASSERT_TRUE(silent.Listening());
    CIndexStatBar& bar = MakeBar();
    QSignalSpy applied(&bar, &CIndexStatBar::msgStatApplied);

    // A 16 ms heartbeat on this thread while polls and tool-tip fetches go out.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(16);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        bar.onSyncIndexStat();
        QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QCoreApplication::sendEvent(TextLabel(), &event);
    });
    heartbeat.start();
    sxtest::WaitUntil([&] { return clock.elapsed() > 1500; }, 1500);
    heartbeat.stop();
    EXPECT_LT(longestGap, 100);
    // The probe is still waiting for an answer: nothing was applied.
    EXPECT_EQ(applied.count(), 0);
    // Destroying the bar ends the probe's wait at once.
    QElapsedTimer teardown;
    teardown.start();
    m_pBar.reset();
    EXPECT_LT(teardown.elapsed(), 5000);
}

}  // namespace

#include "IndexStatBarTest.moc"
