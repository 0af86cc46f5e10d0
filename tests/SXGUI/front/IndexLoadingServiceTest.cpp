// Index loading with the real index service: a first start in this test's own
// data root installs and starts sxservice (through its controller, never with
// "-e"), waits while it creates the first index and loads that index; an index
// file that stays damaged is reset twice at most, then message 1013. Each test
// runs in a process of its own (environment seams are read once) and ends every
// process of its data root by PID.
#include <gtest/gtest.h>

#include <QFile>

#include "ServiceDataRoot.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRuleMgr.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "store/IndexFormat.h"

namespace {

class IndexLoadingServiceTest : public sxtest::ServiceDataRootTest {
protected:
    static int Count(const QStringList& lines, const QString& text) {
        return lines.filter(text).size();
    }

    int Shown(qint32 textId) const {
        int count = 0;
        for (const auto& shown : m_window->m_shown) {
            count += shown.first == textId ? 1 : 0;
        }
        return count;
    }
};

TEST_F(IndexLoadingServiceTest, AFirstStartInstallsStartsAndLoadsTheFirstIndex) {
    const QStringList log = LoadToTheEnd();
    QtServiceController controller(IndexServiceName());
    EXPECT_TRUE(controller.isInstalled());
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(Count(log, "Try to install index service."), 1);
    EXPECT_EQ(Count(log, "Try to start index process."), 0) << "the controller started it";
    EXPECT_EQ(Shown(kTextLoadInvalidInstall), 0);

    const QString device = GetPathDevice(m_tree);
    ASSERT_TRUE(m_mgr->DriveIndexes().Contains(device)) << device.toStdString();
    // Loading ends once indexing has begun; the file arrives with a later commit.
    auto found = [this] {
        m_mgr->Flush();
        return FindsOneFile("hello");
    };
    ASSERT_TRUE(sxtest::WaitUntil(found, 120000));
    QString path;
    EXPECT_TRUE(m_mgr->GetFilePath(*m_ui.Ids().begin(), path, true));
    EXPECT_EQ(path, m_tree + "/hello.txt");
}

TEST_F(IndexLoadingServiceTest, AnIndexThatStaysDamagedIsResetTwiceThenReported) {
    // A volume of the test whose index file is garbage; the service does not know
    // it, so no restart mends it.
    const QString volume = sxtest::MakeTempDir("tree/damaged-volume");
    const QString indexFile = MakeIndexFilePath(GetIndexFolder(), MakeIndexName(volume));
    ASSERT_TRUE(sxtest::WriteFile(indexFile, QByteArray(8192, 'x')));
    SRuleVolumeSource source;
    source.mountedVolumes = [volume] { return QList<SRuleVolume>{{volume, volume}}; };
    source.pathDevice = [volume](const QString&) { return volume; };
    CIndexRuleMgr::SetVolumeSource(source);
    CSingleton<CIndexRuleMgr>::Instance()->Reload();

    const QStringList log = LoadToTheEnd();
    EXPECT_EQ(Count(log, "Serlix will try to rebuild it."), 2);
    EXPECT_EQ(Shown(kTextLoadInvalidInstall), 1);
    EXPECT_TRUE(m_mgr->DriveIndexes().IsEmpty());
    EXPECT_TRUE(QtServiceController(IndexServiceName()).isRunning())
        << "restarted each time, never left stopped";
    EXPECT_TRUE(QFile::exists(indexFile)) << "the manager deletes no index";
}

}  // namespace
