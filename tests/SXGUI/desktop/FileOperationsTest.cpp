// File operations and desktop helpers: the clipboard payloads per desktop, drive
// names from a stand-in lsblk (which also shows "--" before the device), the tree
// test, opening files through the captured desktop service, and the file manager
// asked over a private D-Bus session bus with a fake FileManager1, falling back to
// the folder when nothing answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>

#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "UrlCapture.h"
#include "desktop/FileOperations.h"
#include "desktop/LinuxDesktop.h"

namespace {

// Plays a desktop through the product-name seam for one test.
class DesktopTest : public ::testing::Test {
protected:
    // The environment belongs to the process, so a name left set would make later tests play the
    // wrong desktop. This runs after a failed assertion too.
    void TearDown() override {
        qunsetenv("SX_PRODUCT_NAME");
        qunsetenv("SX_LSBLK");
    }
    // Tests play several products in a row within one process, so the code under test has to look
    // at the variable again for each call.
    static void Play(const char* productName) { qputenv("SX_PRODUCT_NAME", productName); }
};

TEST_F(DesktopTest, ClipboardPayloadPerDesktopKeepsOldFormats) {
    struct Case {
        const char* product;
        bool cut;
        const char* format;
    };
    const Case kCases[] = {
        {"Debian GNU/Linux 12", false, "x-special/gnome-copied-files"},
        {"Debian GNU/Linux 12", true, "x-special/gnome-copied-files"},
        {"Kylin V10", false, "peony-qt/is-copy"},
        {"Kylin V10", true, "peony-qt/is-cut"},
    };
    // The names cover the encoding: a blank becomes %20, ä its two UTF-8 bytes %C3%A4, # becomes
    // %23 and % becomes %25, while the comma stays as it is.
    const QStringList files = {"/tmp/a b.txt", QString::fromUtf8("/tmp/ä,#%.doc")};
    for (const Case& c : kCases) {
        Play(c.product);
        // Replaces the previous case's clipboard data, so no format is left over from it, and
        // gives the text that must survive the file copy.
        QApplication::clipboard()->setText("before");
        const int count =
            c.cut ? UtilGui::CutFilesToClipboard(files) : UtilGui::CopyFilesToClipboard(files);
        EXPECT_EQ(count, 2);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // The verb stands on the first line, then one URL per line, with no line feed after the
        // last.
        const QByteArray expected = QByteArray(c.cut ? "cut" : "copy") +
                                    "\nfile:///tmp/a%20b.txt\nfile:///tmp/%C3%A4,%23%25.doc";
        EXPECT_EQ(data->data(c.format), expected) << c.product;
        // On Kylin the GNOME format must be absent, not just accompanied by the peony one.
        EXPECT_EQ(data->hasFormat("x-special/gnome-copied-files"),
                  QByteArray(c.format) == "x-special/gnome-copied-files");
        EXPECT_EQ(data->urls().size(), 2);
        EXPECT_EQ(data->text(), "before");
    }
}

TEST_F(DesktopTest, DriveNamesPerDesktop) {
    const QString dir = sxtest::MakeTempDir(QStringLiteral("lsblk"));
    const QString script = dir + "/lsblk";
    // Prints the record given by the device name's file and records its arguments.
    ASSERT_TRUE(sxtest::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir.toUtf8() +
                                              "/argv\"\nfor last; do :; done\ncat \"" +
                                              dir.toUtf8() + "/$(basename \"$last\")\"\n"));
    // A newly written file is not executable, and the shell also needs to read the script it runs.
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("SX_LSBLK", script.toUtf8());
    // ASSERT_TRUE returns from this lambda only, so a failed write is reported but the test goes
    // on.
    auto record = [&](const char* name, const char* json) {
        ASSERT_TRUE(sxtest::WriteFile(dir + "/" + name, json));
    };
    record(
        "root",
        R"({"blockdevices":[{"name":"sda1","size":"50G","mountpoint":"/","label":null,"uuid":"u1"}]})");
    record(
        "data",
        R"({"blockdevices":[{"name":"sda2","size":"1T","mountpoint":"/data","label":"DATA","uuid":"u2"}]})");
    // Without a mount point the bracketed part is dropped, which gives "sdb 8G".
    record("free", R"({"blockdevices":[{"name":"sdb","size":"8G","mountpoint":null}]})");
    record("bad", "not json");

    // The Deepin alias is found by uuid: u2 belongs to sda2, so "Photos" is shown there in place
    // of its label DATA.
    const QString home = sxtest::MakeTempDir(QStringLiteral("home"));
    ASSERT_TRUE(
        sxtest::WriteFile(home + "/.config/deepin/dde-file-manager.json",
                          R"({"LocalDiskAlias":{"Items":[{"uuid":"u2","alias":"Photos"}]}})"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    struct Case {
        const char* product;
        const char* device;
        const char* expected;
    };
    const Case kCases[] = {
        {"Debian GNU/Linux 12", "root", "sda1 50G ( / )"},
        {"Debian GNU/Linux 12", "free", "sdb 8G"},
        {"Debian GNU/Linux 12", "bad", ""},
        {"UOS 20", "root", "System Volume 50G ( / )"},
        {"Deepin 20", "data", "Photos 1T ( /data )"},
        {"Kylin V10", "root", "File System 50G ( / )"},
        {"Kylin V10", "data", "Data Volume 1T ( /data )"},
        {"Kylin V10", "free", "sdb 8G"},
        {"Kylin Server V10", "free", "File System 8G"},
    };
    for (const Case& c : kCases) {
        Play(c.product);
        EXPECT_EQ(UtilGui::GetDriveName(QString::fromLatin1(c.device)), c.expected)
            << c.product << " " << c.device;
    }
    qputenv("HOME", oldHome);
    // No record has this name, so the script prints nothing and the drive name is empty.
    EXPECT_EQ(UtilGui::GetDriveName("-free"), "");  // an option-like device stays a device
    // Each run overwrites argv, so this shows the call just made: "--" ends the options and
    // "-free" follows as a plain operand.
    EXPECT_EQ(sxtest::ReadFile(dir + "/argv"), "-a\n-O\n--json\n--\n-free\n");
}

TEST(FileOperationsTest, TopLevelItemsByIdentity) {
    QTreeWidget tree, other;
    auto* top = new QTreeWidgetItem(&tree);
    auto* child = new QTreeWidgetItem(top);
    // This item has no parent item either, so a test that looked only for a missing parent would
    // wrongly accept it for the first tree.
    auto* foreign = new QTreeWidgetItem(&other);
    EXPECT_TRUE(UtilGui::IsTopLevelItem(&tree, top));
    EXPECT_FALSE(UtilGui::IsTopLevelItem(&tree, child));
    EXPECT_FALSE(UtilGui::IsTopLevelItem(&tree, foreign));
    EXPECT_FALSE(UtilGui::IsTopLevelItem(&tree, nullptr));
}

// The file manager of the private bus: records the items it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList m_items;
public Q_SLOTS:
    // The parameters form the D-Bus signature, a string list and a string, so the unused second
    // one has to stay for the call to find this slot.
    void ShowItems(const QStringList& uris, const QString&) { m_items << uris; }
};

// A private session bus (dbus-daemon of our own) for one test.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
        }
        // With --nofork the daemon stays our direct child, so TearDown can kill it;
        // --print-address writes the bus address to its standard output.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(m_daemon.waitForStarted(30000));
        // Waits for a whole line, so the address is never read half written.
        ASSERT_TRUE(sxtest::WaitUntil([this] { return m_daemon.canReadLine(); }));
        m_qstrAddress = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    void TearDown() override {
        // A call still in flight when its connection goes away corrupts the heap at exit.
        EXPECT_TRUE(sxtest::WaitUntil(NoCallPending));
        QDBusConnection::disconnectFromBus("fm");
        QDBusConnection::disconnectFromBus("caller");
        // After a skipped SetUp no daemon was started, yet TearDown still runs.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(30000);
        }
    }
    // Qt keeps connections by name: asking again for "caller" gives the one already open, and
    // TearDown closes them by the same names.
    QDBusConnection Connect(const QString& name) {
        return QDBusConnection::connectToBus(m_qstrAddress, name);
    }
    // Watchers released with deleteLater exist until their deferred delete is delivered, so that
    // is done first. Only direct children of the application object are counted; a watcher with
    // another parent would go unnoticed.
    static bool NoCallPending() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QCoreApplication::instance()
            ->findChildren<QDBusPendingCallWatcher*>(QString(), Qt::FindDirectChildrenOnly)
            .isEmpty();
    }
    // Outlives the connections, which are closed in TearDown.
    FakeFileManager m_manager;
    QProcess m_daemon;
    QString m_qstrAddress;
};

TEST_F(PrivateBusTest, TheFileManagerGetsAnEncodedUrl) {
    const QString file = sxtest::MakeTempDir(QStringLiteral("a b,#%")) + "/x.txt";
    ASSERT_TRUE(sxtest::WriteFile(file, "x"));
    QDBusConnection fm = Connect("fm");
    // The object is registered before the service name is claimed, so whoever sees the name also
    // finds the object behind it.
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &m_manager,
                                  QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(fm.registerService("org.freedesktop.FileManager1"));
    // Must exist before the call, so that a folder opened by the fallback is caught here.
    sxtest::UrlCapture capture;

    UtilGui::ShowInFileManagerOn(Connect("caller"), file);
    // The fake lives in this process and its slot runs from the event loop, so the request arrives
    // only while the wait serves events.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return !m_manager.m_items.isEmpty(); }));
    EXPECT_EQ(m_manager.m_items,
              QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(m_manager.m_items.first().contains("a%20b,%23%25"));
    EXPECT_TRUE(capture.Urls().isEmpty());
}

TEST_F(PrivateBusTest, WithoutAFileManagerTheFolderOpens) {
    const QString folder = sxtest::MakeTempDir(QStringLiteral("plain"));
    const QString file = folder + "/x.txt";
    ASSERT_TRUE(sxtest::WriteFile(file, "x"));
    sxtest::UrlCapture capture;
    // A file opens the folder it lies in, a folder opens itself and a missing path opens nothing,
    // so three calls give two URLs.
    UtilGui::ShowInFileManagerOn(Connect("caller"), file);
    UtilGui::ShowInFileManagerOn(Connect("caller"), folder);
    UtilGui::ShowInFileManagerOn(Connect("caller"), folder + "/missing");
    ASSERT_TRUE(sxtest::WaitUntil([&] { return capture.Urls().size() >= 2; }));
    EXPECT_EQ(capture.Urls(),
              QList<QUrl>({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder)}));
}

TEST(FileOperationsTest, NoBusOpensTheFolderAndFilesOpenThroughTheDesktop) {
    const QString folder = sxtest::MakeTempDir(QStringLiteral("nobus"));
    ASSERT_TRUE(sxtest::WriteFile(folder + "/y.txt", "y"));
    sxtest::UrlCapture capture;
    // No connection was ever opened under this name, so the object is a disconnected one and the
    // folder is opened without asking a bus.
    UtilGui::ShowInFileManagerOn(QDBusConnection(QStringLiteral("not connected")),
                                 folder + "/y.txt");
    EXPECT_TRUE(UtilGui::OpenFile(folder + "/y.txt"));
    // The order tells the two calls apart: first the folder from the fallback, then the file
    // itself from OpenFile. Nothing is waited for, so both must have happened before their calls
    // returned.
    EXPECT_EQ(capture.Urls(),
              QList<QUrl>({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder + "/y.txt")}));
}

}  // namespace

#include "FileOperationsTest.moc"
