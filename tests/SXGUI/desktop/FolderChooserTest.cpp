// The folder chooser's chain on a private desktop bus: the chooser helper (a
// stand-in that records its segment and request, then answers, fails or crashes),
// the portal's file-chooser backend (a fake that answers chosen, cancelled, with
// an error, without "uris", or never) and Qt's own dialog last, with the same
// caption, folder and options. No segment outlives a request.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "DesktopBus.h"
#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "desktop/FolderChooser.h"
#include "system/GuiSystemUtil.h"

namespace {

constexpr auto kDirsOnly = QFileDialog::ShowDirsOnly;

class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        if (!sxtest::StartPrivateSessionBus(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        const QString folder = sxtest::MakeTempDir(QStringLiteral("chooser"));
        m_qstrHelperRecord = folder + "/helper.json";
        m_qstrPortalRecord = folder + "/portal.jsonl";
        m_qstrStart = sxtest::MakeTempDir(QStringLiteral("start here"));
        m_qstrChosen = sxtest::MakeTempDir(QStringLiteral("chosen, #1"));
        qputenv("SX_NATIVE_HELPER_PROGRAM",
                sxtest::DesktopBusScript("fake_native_helper.py").toUtf8());
        qputenv("FAKE_HELPER_RECORD", m_qstrHelperRecord.toUtf8());
    }
    void TearDown() override {
        m_portal.reset();
        for (const char* name : {"SX_NATIVE_HELPER_PROGRAM", "FAKE_HELPER_RECORD",
                                 "FAKE_HELPER_MODE", "SX_PRODUCT_NAME", "SX_PORTAL_REPLY_MS"}) {
            qunsetenv(name);
        }
    }
    void Play(const char* product, const QString& helperMode) {
        qputenv("SX_PRODUCT_NAME", product);
        qputenv("FAKE_HELPER_MODE", helperMode.toUtf8());
    }
    void StartPortal(const QStringList& mode) {
        m_portal = std::make_unique<sxtest::FakeBusService>("fake_portal.py",
                                                            QStringList{m_qstrPortalRecord} + mode);
        ASSERT_TRUE(m_portal->WaitForName("org.freedesktop.impl.portal.desktop.gtk"));
    }
    QJsonObject HelperRecord() const {
        return QJsonDocument::fromJson(sxtest::ReadFile(m_qstrHelperRecord)).object();
    }
    QList<QJsonObject> PortalCalls() const {
        QList<QJsonObject> calls;
        for (const QByteArray& line : sxtest::ReadFile(m_qstrPortalRecord).split('\n')) {
            if (!line.isEmpty()) {
                calls.append(QJsonDocument::fromJson(line).object());
            }
        }
        return calls;
    }

    QString m_qstrHelperRecord, m_qstrPortalRecord, m_qstrStart, m_qstrChosen;
    std::unique_ptr<sxtest::FakeBusService> m_portal;
};

// Which way answered and what came back, for each helper and portal outcome.
TEST_F(FolderChooserTest, ChainTakesTheFirstWayThatAnswers) {
    const QString chosen = sxtest::MakeTempDir(QStringLiteral("portal pick"));
    const struct {
        const char* name;
        const char* product;
        QString helperMode;
        QStringList portalMode;  // empty: no portal on the bus
        bool helperRuns;
        bool portalAsked;
        bool qtDialog;
        QString expected;  // "qt": the folder accepted in Qt's dialog
    } cases[] = {
        {"helper answers",
         "deepin 20",
         "answer:" + m_qstrChosen,
         {"chosen", chosen},
         true,
         false,
         false,
         m_qstrChosen},
        {"helper: user cancelled",
         "uos desktop 20",
         "answer:",
         {"chosen", chosen},
         true,
         false,
         false,
         ""},
        {"helper error 13", "kylin v10", "error13", {"chosen", chosen}, true, true, false, chosen},
        {"helper crashes", "deepin 23", "crash", {"cancelled"}, true, true, false, ""},
        {"not a helper desktop",
         "debian gnu/linux 12",
         "answer:/x",
         {"chosen", chosen},
         false,
         true,
         false,
         chosen},
        {"portal: no uris", "debian gnu/linux 12", "", {"nouris"}, false, true, false, ""},
        {"portal error", "debian gnu/linux 12", "", {"error"}, false, true, true, "qt"},
        {"helper 13, no portal", "deepin 20", "error13", {}, true, false, true, "qt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_qstrHelperRecord);
        QFile::remove(m_qstrPortalRecord);
        Play(c.product, c.helperMode);
        if (!c.portalMode.isEmpty()) {
            StartPortal(c.portalMode);
        }
        const QString qtPick = sxtest::MakeTempDir(QStringLiteral("qt pick"));
        sxtest::ModalDriver driver([&](QWidget* box) {
            auto* dialog = qobject_cast<QFileDialog*>(box);
            ASSERT_NE(dialog, nullptr);
            dialog->setDirectory(qtPick);
            sxtest::ModalDriver::Accept(dialog);
        });
        const QString answer =
            UtilGui::GetExistingDirectory(nullptr, "Pick", m_qstrStart, kDirsOnly);
        EXPECT_EQ(QFile::exists(m_qstrHelperRecord), c.helperRuns);
        EXPECT_EQ(PortalCalls().size(), c.portalAsked ? 1 : 0);
        EXPECT_EQ(driver.Records().size(), c.qtDialog ? 1 : 0);
        if (c.expected == "qt") {
            EXPECT_EQ(QDir(answer).canonicalPath(), QDir(qtPick).canonicalPath());
        } else {
            EXPECT_EQ(answer, c.expected);
        }
        m_portal.reset();
    }
}

// The helper's segment: a unique "SXSM" name as its only argument, 0600, the
// request with caption, folder, options and parent 0, gone after the call; the
// parent stays disabled while the helper runs, the window keeps serving events.
TEST_F(FolderChooserTest, HelperRequestTravelsInAPrivateSegmentThatIsRemoved) {
    Play("deepin 20", "answer:" + m_qstrChosen);
    QWidget parent;
    QList<bool> enabledWhileWaiting;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { enabledWhileWaiting << parent.isEnabled(); });
    probe.start(5);
    const QString answer = UtilGui::GetExistingDirectory(
        &parent, "Caption ✓", m_qstrStart, kDirsOnly | QFileDialog::DontResolveSymlinks);
    probe.stop();
    EXPECT_EQ(answer, m_qstrChosen);
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_FALSE(enabledWhileWaiting.isEmpty());
    EXPECT_FALSE(enabledWhileWaiting.contains(true));

    const QJsonObject record = HelperRecord();
    const QJsonArray args = record.value("args").toArray();
    ASSERT_EQ(args.size(), 1);
    const QString name = args.at(0).toString();
    EXPECT_TRUE(QRegularExpression("^SXSM[0-9]+$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(record.value("mode").toInt(), 0600);
    EXPECT_FALSE(QFile::exists("/dev/shm/" + name));
    const QJsonObject request = record.value("request").toObject();
    EXPECT_EQ(request.value("method").toString(), "GetExistingDirectory");
    const QJsonObject params = request.value("params").toObject();
    EXPECT_EQ(params.value("caption").toString(), "Caption ✓");
    EXPECT_EQ(params.value("dir").toString(), m_qstrStart);
    EXPECT_EQ(params.value("options").toInt(), 3);
    EXPECT_EQ(params.value("parent").toInt(-1), 0);
}

// A request that does not fit the 4096-byte segment never reaches the helper: the
// portal gets it.
TEST_F(FolderChooserTest, OversizedRequestSkipsTheHelper) {
    Play("deepin 20", "answer:/never");
    StartPortal({"chosen", m_qstrChosen});
    const QString caption(5000, QLatin1Char('c'));
    EXPECT_EQ(UtilGui::GetExistingDirectory(nullptr, caption, m_qstrStart, kDirsOnly),
              m_qstrChosen);
    EXPECT_FALSE(QFile::exists(m_qstrHelperRecord));
    ASSERT_EQ(PortalCalls().size(), 1);
    EXPECT_EQ(PortalCalls().first().value("title").toString(), caption);
}

// The portal's arguments: the handle, our app id, no parent window without a
// parent, the caption, a folder choice and the start folder's bytes with one NUL.
TEST_F(FolderChooserTest, PortalGetsTheFolderBytesWithOneNul) {
    Play("debian gnu/linux 12", QString());
    StartPortal({"cancelled"});
    QString result = "kept";
    EXPECT_TRUE(
        UtilGui::GetExistingDirectoryByBus(result, nullptr, "Title", m_qstrStart, kDirsOnly));
    EXPECT_EQ(result, "kept");
    ASSERT_EQ(PortalCalls().size(), 1);
    const QJsonObject call = PortalCalls().first();
    EXPECT_EQ(call.value("handle").toString(), "/org/freedesktop/portal/desktop");
    EXPECT_EQ(call.value("app_id").toString(), "com.quorin.serlix");
    EXPECT_EQ(call.value("parent_window").toString(), "");
    EXPECT_EQ(call.value("title").toString(), "Title");
    EXPECT_TRUE(call.value("directory").toBool());
    QJsonArray expected;
    for (const char byte : QFile::encodeName(m_qstrStart) + '\0') {
        expected.append(int(static_cast<unsigned char>(byte)));
    }
    EXPECT_EQ(call.value("current_folder").toArray(), expected);
}

// A portal that never answers is waited for as long as the reply time allows
// (the user is choosing; a seam shortens it here), then Qt's dialog comes with the
// same caption, folder and options; a cancel there gives nothing.
TEST_F(FolderChooserTest, SilentPortalThenQtDialogWithTheSameRequest) {
    Play("debian gnu/linux 12", QString());
    qputenv("SX_PORTAL_REPLY_MS", "1500");
    StartPortal({"silent"});
    QString caption, folder;
    bool dirsOnly = false, noSymlinks = false;
    sxtest::ModalDriver driver([&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        dirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        noSymlinks = dialog->testOption(QFileDialog::DontResolveSymlinks);
        sxtest::ModalDriver::Reject(dialog);
    });
    const QString answer = UtilGui::GetExistingDirectory(
        nullptr, "Index folder", m_qstrStart, kDirsOnly | QFileDialog::DontResolveSymlinks);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(PortalCalls().size(), 1);
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(caption, "Index folder");
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(m_qstrStart).canonicalPath());
    EXPECT_TRUE(dirsOnly);
    EXPECT_TRUE(noSymlinks);
}

constexpr char kBindChild[] = "SX_CHOOSER_BIND_CHILD";
constexpr char kBindUnavailable[] = "bind mounts are not allowed here";

// In a mount namespace of its own: a folder reached through a bind mount comes back
// from the helper under the drive's main mount point, from Qt's dialog as chosen.
void ChooseThroughBindMount(const QString& helperRecord) {
    const QString original = qEnvironmentVariable(kBindChild);
    const QString bound = sxtest::MakeTempDir(QStringLiteral("bound"));
    const QString expected = GetMainMountPath(original + "/sub");
    if (::mount(QFile::encodeName(original).constData(), QFile::encodeName(bound).constData(),
                nullptr, MS_BIND, nullptr) != 0) {
        std::printf("%s\n", kBindUnavailable);
        return;
    }
    if (GetMainMountPath(bound + "/sub") == bound + "/sub") {
        std::printf("%s\n", kBindUnavailable);  // no main mount to map to here
        return;
    }
    qputenv("SX_NATIVE_HELPER_PROGRAM", sxtest::DesktopBusScript("fake_native_helper.py").toUtf8());
    qputenv("FAKE_HELPER_RECORD", helperRecord.toUtf8());
    qputenv("SX_PRODUCT_NAME", "deepin 20");
    qputenv("FAKE_HELPER_MODE", ("answer:" + bound + "/sub").toUtf8());
    EXPECT_EQ(UtilGui::GetExistingDirectory(nullptr, "Pick", bound, kDirsOnly), expected);
    qputenv("SX_PRODUCT_NAME", "debian gnu/linux 12");
    sxtest::ModalDriver driver([&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(bound + "/sub");
        sxtest::ModalDriver::Accept(dialog);
    });
    EXPECT_EQ(UtilGui::GetExistingDirectory(nullptr, "Pick", bound, kDirsOnly), bound + "/sub");
    ::umount(QFile::encodeName(bound).constData());
}

TEST_F(FolderChooserTest, BindMountedFolderComesBackUnderItsMainMount) {
    if (qEnvironmentVariableIsSet(kBindChild)) {
        ChooseThroughBindMount(m_qstrHelperRecord);
        return;
    }
    const QString original = QDir(sxtest::MakeTempDir(QStringLiteral("original"))).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(original + "/sub"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kBindChild, original);
    child.setProcessEnvironment(environment);
    child.start("unshare",
                {"--mount", "--propagation", "private", QCoreApplication::applicationFilePath(),
                 "--gtest_filter=FolderChooserTest.BindMountedFolderComesBackUnderItsMainMount"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitCode() != 0 && output.isEmpty()) {
        GTEST_SKIP() << "no mount namespace: "
                     << QString::fromUtf8(child.readAllStandardError()).toStdString();
    }
    if (output.contains(kBindUnavailable)) {
        GTEST_SKIP() << kBindUnavailable;
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

}  // namespace
