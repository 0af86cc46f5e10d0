// The file manager's context-menu entry on real files below a system root of the
// test's own: the files of each desktop (deepin 20 or older, UOS's two files, the
// server "1060" case, Kylin with and without its plugin), a plugin that is not
// copied again when identical, Disable after a half install, the refusal of an
// installation that another user could change, and the installer programs, which
// end at once without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>

#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "desktop/ShellContextMenuHelper.h"

namespace {

// The folders start and end with a slash, so tests join them directly between the system root and
// a file name, as in root + kDeepinFolder + "quorin-sxentry.desktop".
constexpr char kDeepinFolder[] = "/usr/share/deepin/dde-file-manager/oem-menuextensions/";
constexpr char kKylinFolder[] = "/opt/apps/com.quorin.serlix/files/config/contextmenu/";
constexpr char kPeonyFolder[] = "/usr/lib/x86_64-linux-gnu/peony-extensions/";
constexpr char kPlugin[] = "libpeony-serlix-menu-plugin.so";

// This is mode 0755 and kReadableMode below is 0644. Neither lets group or others write, so the
// refusal test gets a bad mode by adding a single write bit.
constexpr QFileDevice::Permissions kProgramMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kReadableMode = QFileDevice::ReadOwner |
                                                   QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The file's inode: a copy through a temporary file and a rename changes it.
ino_t Inode(const QString& path) {
    struct stat facts {};
    // A file that cannot be examined gives 0, which here stands for "no inode".
    return ::stat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_ino : 0;
}

// The mask drops the file type bits: a regular file with st_mode 0100644 gives 0644. A missing
// file gives 0, so a comparison with 0644u also fails when the file was never written.
mode_t Mode(const QString& path) {
    struct stat facts {};
    return ::stat(QFile::encodeName(path).constData(), &facts) == 0 ? facts.st_mode & 07777 : 0;
}

// Each test gets a fresh system root and a fresh pretend installation. Both are described by
// m_system, which the helpers below read and which Helper() passes to the code under test.
class ShellContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_system.systemRoot = sxtest::MakeTempDir(QStringLiteral("sysroot"));
        const QString install = sxtest::MakeTempDir(QStringLiteral("install"));
        m_system.programDir = install + "/bin";
        m_system.installer = m_system.programDir + "/sxcontextmenu";
        m_system.productType = QStringLiteral("debian");
        m_system.cpuArchitecture = QStringLiteral("x86_64");
        // The files written below belong to the user running the test, so that user has to be the
        // accepted owner. With 0 here, Enable would be refused for anyone but root, as the refusal
        // test shows at its end.
        m_system.trustedOwner = ::getuid();
        for (const QString& program : {SearchProgram(), m_system.installer}) {
            ASSERT_TRUE(sxtest::WriteFile(program, "#!/bin/sh\n"));
            // The mode is set explicitly because the umask decides the mode of a new file. Under
            // umask 002 a group write bit could remain, and Enable refuses a program that its
            // group can change.
            QFile::setPermissions(program, kProgramMode);
        }
        ASSERT_TRUE(sxtest::WriteFile(PluginSource(), "plugin v1"));
        // The folders come last because they exist only once the files have been written into
        // them. They need the same mode as the programs, since a folder writable by group or
        // others is refused as well.
        for (const QString& folder :
             {install, m_system.programDir, QFileInfo(PluginSource()).path()}) {
            QFile::setPermissions(folder, kProgramMode);
        }
    }
    // The product name stays in m_system after the call. Set anything else the helper should see,
    // such as trustedOwner, before calling this.
    CShellContextMenuHelper Helper(const char* product) {
        m_system.productName = QString::fromLatin1(product);
        return CShellContextMenuHelper(QString(), m_system);
    }
    // For "20" the file reads "[Version]", then "MinorVersion=20". A failing ASSERT_TRUE here
    // marks the test as failed but returns from this function only, so the calling test runs on.
    void WriteOsVersion(const char* minor) {
        ASSERT_TRUE(sxtest::WriteFile(m_system.systemRoot + "/etc/os-version",
                                      QByteArray("[Version]\nMinorVersion=") + minor + "\n"));
    }
    QString SearchProgram() const { return m_system.programDir + "/sxgui"; }
    QString PluginSource() const {
        return m_system.programDir + "/plugins/private/contextmenu/" + kPlugin;
    }
    QString Command() const { return CShellContextMenuHelper::MenuCommand(SearchProgram()); }
    // The icons lie beside the program folder, not in it: path() of "<install>/bin" is
    // "<install>", to which "/entries/icons/..." is added.
    QString Icon() const {
        return QFileInfo(m_system.programDir).path() +
               "/entries/icons/hicolor/256x256/apps/com.quorin.serlix.png";
    }
    // The expected text is compared byte for byte, so the order of the keys matters. The caller's
    // types carry their own line end: the single entry ends with one, the Empty and Dir entries do
    // not.
    QByteArray DeepinText(const char* field, const char* types) const {
        return ("[Desktop Entry]\nName=Serlix Search ...\nIcon=" + Icon() + "\nExec=" + Command() +
                " \"" + field + "\"\n" + types)
            .toUtf8();
    }
    // Unlike the deepin entries, this one has Exec before Icon, so the two texts cannot share one
    // builder without a switch for the order.
    QByteArray KylinText() const {
        return ("[Desktop Entry]\nName=Serlix Search ...\nExec=" + Command() +
                " \"%U\"\nIcon=" + Icon() + "\nX-DFM-MenuTypes=SingleDir;EmptyArea;\n")
            .toUtf8();
    }
    // Every file below the system root but /etc/os-version, relative to it.
    QSet<QString> SystemFiles() const {
        QSet<QString> files;
        // Without QDir::Hidden in the filter, files whose names start with a dot are not listed.
        QDirIterator it(m_system.systemRoot, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Cutting off the root leaves the leading slash, so "<root>/usr/lib/x" becomes
            // "/usr/lib/x" and can be compared with paths built from the folder constants.
            const QString path = it.next().mid(m_system.systemRoot.size());
            if (path != "/etc/os-version") {
                files.insert(path);
            }
        }
        return files;
    }
    QByteArray SystemFile(const QString& path) const {
        return sxtest::ReadFile(m_system.systemRoot + path);
    }

    ContextMenuSystem m_system;
};

TEST_F(ShellContextMenuTest, EachDesktopGetsItsFiles) {
    const QString single = QString(kDeepinFolder) + "quorin-sxentry.desktop";
    const QString empty = QString(kDeepinFolder) + "quorin-sxentryEmpty.desktop";
    const QString dir = QString(kDeepinFolder) + "quorin-sxentryDir.desktop";
    const QString kylin = QString(kKylinFolder) + "quorin-sxentry.desktop";
    const QString plugin = QString(kPeonyFolder) + kPlugin;
    const QByteArray singleText = DeepinText("%U", "X-DFM-MenuTypes=SingleDir;EmptyArea;\n");
    const QByteArray emptyText = DeepinText("%p", "X-DFM-MenuTypes=EmptyArea;");
    const QByteArray dirText = DeepinText("%u", "X-DFM-MenuTypes=SingleDir;");
    // The minor version matters as well as the product: the two UOS rows differ in edition and
    // version, and 1070 on the desktop gives two files while 1060 on the server gives one. A
    // deepin without a version file is treated like deepin 20.
    const struct {
        const char* product;
        const char* minorVersion;  // null: no /etc/os-version
        QMap<QString, QByteArray> files;
    } cases[] = {
        {"deepin 20.9", "20", {{single, singleText}}},
        {"deepin", nullptr, {{single, singleText}}},
        {"deepin 23", "23", {{empty, emptyText}, {dir, dirText}}},
        {"uos desktop 20", "1070", {{empty, emptyText}, {dir, dirText}}},
        {"uos server 20", "1060", {{single, singleText}}},
        {"kylin v10 sp1", nullptr, {{kylin, KylinText()}, {plugin, "plugin v1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        // The cases share one system root. Without this, the "deepin" case, which needs the
        // version file to be absent, would still find the "20" written for the case before it.
        QFile::remove(m_system.systemRoot + "/etc/os-version");
        if (c.minorVersion) {
            WriteOsVersion(c.minorVersion);
        }
        CShellContextMenuHelper helper = Helper(c.product);
        EXPECT_TRUE(helper.IsSupported());
        EXPECT_FALSE(helper.IsEnabled());
        EXPECT_TRUE(helper.Enable(QStringLiteral("Search"), Command()));
        EXPECT_TRUE(helper.IsEnabled());
        // Comparing whole sets also catches a file too many, such as an entry of another desktop's
        // layout.
        EXPECT_EQ(SystemFiles(), QSet<QString>(c.files.keyBegin(), c.files.keyEnd()));
        for (auto file = c.files.cbegin(); file != c.files.cend(); ++file) {
            EXPECT_EQ(SystemFile(file.key()), file.value()) << file.key().toStdString();
            EXPECT_EQ(Mode(m_system.systemRoot + file.key()), 0644u);
        }
        // Enabling again rewrites the same files.
        EXPECT_TRUE(helper.Enable(QStringLiteral("Search"), Command()));
        EXPECT_EQ(SystemFiles().size(), c.files.size());
        EXPECT_TRUE(helper.Disable());
        EXPECT_FALSE(helper.IsEnabled());
        const QSet<QString> left = SystemFiles();
        // Disable removes the menu entries but leaves the Peony plugin, so the Kylin case ends
        // with one file and the others with none.
        EXPECT_EQ(left, c.files.contains(plugin) ? QSet<QString>{plugin} : QSet<QString>{});
        // Clears what Disable leaves behind, so that a case added after Kylin starts from an empty
        // tree. In the other cases there is nothing to remove and the result is ignored.
        QFile::remove(m_system.systemRoot + plugin);
    }
}

TEST_F(ShellContextMenuTest, KylinPluginIsCopiedOnlyWhenItDiffers) {
    const QString installed = m_system.systemRoot + kPeonyFolder + kPlugin;
    CShellContextMenuHelper helper = Helper("kylin v10");
    ASSERT_TRUE(helper.Enable(QStringLiteral("Search"), Command()));
    // The inode shows whether the plugin was written again even though its content would look the
    // same: a copy put in place by a rename gets a new inode.
    const ino_t firstCopy = Inode(installed);
    {
        sxtest::StdoutCapture log;
        EXPECT_TRUE(helper.Enable(QStringLiteral("Search"), Command()));
        EXPECT_TRUE(log.LinesContaining("Install plugin").isEmpty());
        EXPECT_EQ(Inode(installed), firstCopy);
    }
    // "plugin v1" and "plugin v2" are both 9 bytes long, so a comparison of sizes alone would miss
    // this change.
    ASSERT_TRUE(sxtest::WriteFile(PluginSource(), "plugin v2"));
    sxtest::StdoutCapture log;
    EXPECT_TRUE(helper.Enable(QStringLiteral("Search"), Command()));
    EXPECT_EQ(log.LinesContaining("Install plugin: '" + PluginSource() + "'").size(), 1);
    EXPECT_EQ(sxtest::ReadFile(installed), "plugin v2");
    EXPECT_EQ(Mode(installed), 0644u);
    EXPECT_TRUE(helper.Disable());
    EXPECT_TRUE(QFile::exists(installed));  // the plugin stays installed
}

TEST_F(ShellContextMenuTest, KylinWithoutPluginAndServerEditions) {
    // A missing plugin source does not make Enable fail: the menu entry is still written, and it
    // is then the sole file in the system root.
    QFile::remove(PluginSource());
    CShellContextMenuHelper kylin = Helper("kylin v10");
    EXPECT_TRUE(kylin.Enable(QStringLiteral("Search"), Command()));
    EXPECT_EQ(SystemFiles(), QSet<QString>{QString(kKylinFolder) + "quorin-sxentry.desktop"});
    // The loop below expects an empty system root, so the Kylin entry has to go first.
    EXPECT_TRUE(kylin.Disable());

    for (const char* product : {"kylin v10 server", "debian gnu/linux 12"}) {
        SCOPED_TRACE(product);
        CShellContextMenuHelper helper = Helper(product);
        sxtest::StdoutCapture log;
        EXPECT_FALSE(helper.IsSupported());
        EXPECT_FALSE(helper.IsEnabled());
        EXPECT_FALSE(helper.Enable(QStringLiteral("Search"), Command()));
        // With nothing installed, Disable still reports success, which is the "disable stat 1." in
        // the log.
        EXPECT_TRUE(helper.Disable());
        EXPECT_TRUE(SystemFiles().isEmpty());
        // Both products are turned down, but the write failure is logged for the Kylin server (1
        // line) and not for Debian (0 lines).
        EXPECT_EQ(log.LinesContaining("Write context menu config failed").size(),
                  QString(product).contains("kylin") ? 1 : 0);
        EXPECT_EQ(log.LinesContaining("Disable the context menu sxentry, disable stat 1.").size(),
                  1);
    }
}

// Only the "Empty" file of the two exists: not enabled, and Disable still removes it.
TEST_F(ShellContextMenuTest, DisableRemovesAHalfInstall) {
    const QString empty = m_system.systemRoot + kDeepinFolder + "quorin-sxentryEmpty.desktop";
    ASSERT_TRUE(sxtest::WriteFile(empty, DeepinText("%p", "X-DFM-MenuTypes=EmptyArea;")));
    // No /etc/os-version is written here, so this UOS desktop runs without the minor version that
    // the table above gives it.
    CShellContextMenuHelper helper = Helper("uos desktop 20");
    EXPECT_FALSE(helper.IsEnabled());
    EXPECT_TRUE(helper.Disable());
    EXPECT_FALSE(QFile::exists(empty));
}

TEST_F(ShellContextMenuTest, InstallThatOthersCanChangeIsRefused) {
    const QString folder = QFileInfo(PluginSource()).path();
    // Each case spoils a single path by one write bit and leaves the rest of the installation in
    // order, so a refusal can be traced to that path.
    const struct {
        const char* name;
        QString path;
        QFileDevice::Permissions mode;
    } cases[] = {
        {"search program writable by its group", SearchProgram(),
         kProgramMode | QFileDevice::WriteGroup},
        {"program folder writable by all", m_system.programDir,
         kProgramMode | QFileDevice::WriteOther},
        {"installer writable by all", m_system.installer, kProgramMode | QFileDevice::WriteOther},
        {"plugin writable by its group", PluginSource(), kReadableMode | QFileDevice::WriteGroup},
        {"plugin folder writable by its group", folder, kProgramMode | QFileDevice::WriteGroup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old mode is put back at the end of the round. Otherwise the next case would start
        // with two bad paths, and the log might name the earlier one.
        const QFileDevice::Permissions before = QFile::permissions(c.path);
        ASSERT_TRUE(QFile::setPermissions(c.path, c.mode));
        sxtest::StdoutCapture log;
        // Kylin is used because its installation includes the plugin, so the plugin file and its
        // folder are among the paths that must be checked.
        EXPECT_FALSE(Helper("kylin v10").Enable(QStringLiteral("Search"), Command()));
        EXPECT_TRUE(SystemFiles().isEmpty());
        EXPECT_EQ(
            log.LinesContaining("Refused to install the context menu sxentry: " + c.path).size(),
            1);
        QFile::setPermissions(c.path, before);
    }
    // Owned by another user than root: refused too.
    m_system.trustedOwner = 0;
    // When the test runs as root, its files do belong to uid 0 and match trustedOwner, so there is
    // no refusal to see.
    if (::getuid() != 0) {
        EXPECT_FALSE(Helper("deepin 20").Enable(QStringLiteral("Search"), Command()));
        EXPECT_TRUE(SystemFiles().isEmpty());
    }
}

TEST_F(ShellContextMenuTest, NameHoldsNoLineEnd) {
    WriteOsVersion("20");
    // The name goes into a line of the desktop entry, where a line end would begin a new key.
    // Dropping "\n" and "\r\n" from "Se\narch\r\nX-Evil=1" joins it to "SearchX-Evil=1", all of it
    // still part of Name.
    ASSERT_TRUE(Helper("deepin 20").Enable(QStringLiteral("Se\narch\r\nX-Evil=1"), Command()));
    const QByteArray text = SystemFile(QString(kDeepinFolder) + "quorin-sxentry.desktop");
    EXPECT_TRUE(text.contains("\nName=Serlix SearchX-Evil=1 ...\n")) << text.constData();
    EXPECT_FALSE(text.contains("\nX-Evil"));
}

// Run by sudo there is no display: "sxgui /se", "/sd" and the installer end at
// once without one, and install exactly when the build is root's alone.
TEST_F(ShellContextMenuTest, InstallerProgramsNeedNoDisplay) {
    const QString root = m_system.systemRoot;
    WriteOsVersion("20");
    // The programs run as separate processes and cannot be given m_system, so the product and the
    // system root reach them through the environment. QT_QPA_PLATFORM is removed too, because an
    // inherited value such as "offscreen" would let a program start its GUI without a display and
    // hide the failure.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("SX_PRODUCT_NAME", "deepin 20");
    env.insert("SX_SYSTEM_ROOT", root);
    const QString bin = QStringLiteral(SX_TEST_BIN_DIR "/bin/");
    const QString entry = root + kDeepinFolder + "quorin-sxentry.desktop";
    // The order matters: each "/se" run comes just before the "/sd" run of the same program, which
    // removes the entry again, so the next program starts without one.
    const struct {
        QString program;
        QStringList args;
        bool installs;
    } runs[] = {
        {bin + "sxgui", {"/se"}, true},
        {bin + "sxgui", {"/sd"}, false},
        {bin + "sxcontextmenu", {"/se", "Search"}, true},
        {bin + "sxcontextmenu", {"/sd"}, false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE((run.program + " " + run.args.join(' ')).toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(run.program, run.args);
        // A program that waits for a display would hang or abort. The time limit catches the
        // first, and the NormalExit check below the second.
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
        if (!run.installs) {
            EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
            EXPECT_FALSE(QFile::exists(entry));
            continue;
        }
        // Whether the install is accepted depends on who owns the build folder and who may write
        // to it, which differs between machines. The outcome is therefore read from the output,
        // and the entry file and the refusal message must agree with it.
        const bool installed = output.contains("enable stat 1.");
        EXPECT_EQ(QFile::exists(entry), installed) << output.toStdString();
        EXPECT_EQ(installed, !output.contains("Refused to install")) << output.toStdString();
        if (installed) {
            // The entry has to start sxgui even when sxcontextmenu wrote it. The program path is
            // in quotes, so a space in the build folder does not split it.
            EXPECT_TRUE(sxtest::ReadFile(entry).contains("Exec=\"" + bin.toUtf8() + "sxgui\" /sp"));
        }
    }
}

}  // namespace
