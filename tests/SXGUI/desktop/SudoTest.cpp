// Administrator commands through CSudo, run by the sudo probe as an unprivileged
// user (through setpriv when the tests run as root) with a stand-in sudo first on
// its PATH: the prompts answered with the dialog (1/5 up to a sixth, which ends
// the command), cancel and empty passwords, wrong ones, a sudo that asks nothing,
// a command's own failure, its run limit without the dialog's time, a forged
// prompt, the group check, and root running the command itself. No password
// reaches a log.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "TestEnvironment.h"
#include "desktop/SudoLinux.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr char kPassword[] = "pw-Secret-7";

struct ProbeRun {
    bool result = false;
    QStringList dialogs;
    QStringList boxes;
    QString output;
    int sudoCalls = 0;
    // Whether the marker file exists, so it tells that the script got as far as its touch step,
    // whatever Exec returned.
    bool ran = false;
    QByteArray logs;
};

// A folder the probe's user can reach: the probe, the stand-in sudo and the
// language file copied there (the build may lie below a folder only we can read).
class SudoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QString root = m_dir.path();
        // QTemporaryDir opens its folder to the owner only; without these rights for others
        // kNobody could not start the probe in it.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(root + "/bin");
        QDir().mkpath(root + "/Language");
        ASSERT_TRUE(QFile::copy(SX_SUDO_PROBE, root + "/bin/sxsudo_probe"));
        ASSERT_TRUE(QFile::copy(SX_STANDIN_SUDO, root + "/bin/sudo"));
        ASSERT_TRUE(QFile::copy(SX_TEST_BIN_DIR "/bin/Language/en.ini", root + "/Language/en.ini"));
        m_qstrWork = root + "/work";
        QDir().mkpath(m_qstrWork + "/home");
        // Only the work folder changes hands: log files, marker and sudo record are written there
        // by kNobody, while the copied programs keep their owner. Without root the probe runs as
        // the folder's owner and no chown is needed.
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(m_qstrWork).constData(), kNobody, kNobody), 0);
            ASSERT_EQ(
                ::chown(QFile::encodeName(m_qstrWork + "/home").constData(), kNobody, kNobody), 0);
        }
    }

    // Whether a user of the group "sudo" can be played here.
    static bool CanPlayAdministrator() {
        // Root can give kNobody the group through setpriv, so the group only has to exist; any
        // other user must be in it already, as the probe then runs as that user.
        return ::getuid() == 0 ? ::getgrnam("sudo") != nullptr : CSudo::IsUserInSudoGroup();
    }

    // Runs the probe once, with answers for its dialogs and script for /bin/sh. An empty
    // runLimitMs leaves the limit variable unset. The parameters groups and asRoot matter only
    // when root runs the tests; a null or unknown group gives a probe without supplementary
    // groups.
    ProbeRun Run(const QString& answers, const QString& script, const QString& sudoMode,
                 const QString& runLimitMs = QString(), const char* groups = "sudo",
                 bool asRoot = false) {
        const QString root = m_dir.path();
        // Starts empty and inherits nothing from the tester's own environment, so whatever the
        // probe needs has to be inserted here.
        QProcessEnvironment env;
        env.insert("PATH", root + "/bin:/usr/bin:/bin");
        env.insert("HOME", m_qstrWork + "/home");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            env.insert(name, m_qstrWork + "/home");
        }
        env.insert("XDG_RUNTIME_DIR", m_qstrWork + "/home/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SX_LANGUAGE_DIR", root + "/Language");
        env.insert("STANDIN_SUDO", sudoMode);
        env.insert("STANDIN_SUDO_RECORD", m_qstrWork + "/sudo.jsonl");
        env.insert("MARKER", m_qstrWork + "/ran");
        if (!runLimitMs.isEmpty()) {
            env.insert("SX_SUDO_RUN_LIMIT_MS", runLimitMs);
        }
        // One test calls Run many times on the same folder; a record or marker left by the
        // previous case would be counted for this one.
        QFile::remove(m_qstrWork + "/sudo.jsonl");
        QFile::remove(m_qstrWork + "/ran");
        QStringList args{root + "/bin/sxsudo_probe", answers, "/bin/sh", "-c", script};
        QString program = args.takeFirst();
        if (::getuid() == 0 && !asRoot) {
            // A group with the id 27 gives "--groups=27". setpriv refuses --regid without an
            // option for the supplementary groups, so one of the two must be passed.
            const group* entry = groups ? ::getgrnam(groups) : nullptr;
            const QString groupOption = entry ? QStringLiteral("--groups=%1").arg(entry->gr_gid)
                                              : QStringLiteral("--clear-groups");
            // setpriv reads its own options first and then the program with its arguments, which
            // is why program was taken off the front of args.
            args = QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                               QStringLiteral("--regid=%1").arg(kNobody), groupOption, program} +
                   args;
            program = "/usr/bin/setpriv";
        }
        QProcess probe;
        probe.setProcessEnvironment(env);
        // Error output joins standard output, so the search for a leaked password covers both.
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(program, args);
        EXPECT_TRUE(probe.waitForFinished(120000));
        ProbeRun run;
        run.output = QString::fromUtf8(probe.readAll());
        // The markers are 13, 10 and 13 characters long with their blank, and mid cuts off just
        // that: "PROBE-BOX a|b" leaves "a|b". A probe that dies before its result line leaves
        // result false.
        for (const QString& line : run.output.split('\n')) {
            if (line.startsWith("PROBE-DIALOG ")) {
                run.dialogs << line.mid(13);
            } else if (line.startsWith("PROBE-BOX ")) {
                run.boxes << line.mid(10);
            } else if (line.startsWith("PROBE-RESULT ")) {
                run.result = line.mid(13) == "1";
            }
        }
        run.sudoCalls = sxtest::ReadFile(m_qstrWork + "/sudo.jsonl").count('\n');
        run.ran = QFile::exists(m_qstrWork + "/ran");
        QDirIterator logs(m_qstrWork + "/home", QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            run.logs += sxtest::ReadFile(logs.next());
        }
        return run;
    }

    // Compares only the last part of each key, so the section an id stands in does not matter:
    // "Any/1416" matches 1416. An unknown id gives a null string.
    static QString EnglishText(int id) {
        const QSettings ini(SX_TEST_BIN_DIR "/bin/Language/en.ini", QSettings::IniFormat);
        for (const QString& key : ini.allKeys()) {
            if (key.section('/', -1) == QString::number(id)) {
                return ini.value(key).toString();
            }
        }
        return QString();
    }

    QTemporaryDir m_dir{QDir::tempPath() + "/sxsudo-XXXXXX"};
    QString m_qstrWork;
};

QStringList Prompts(int count) {
    QStringList labels;
    for (int n = 1; n <= count; ++n) {
        labels << QStringLiteral("(%1/5)").arg(n);
    }
    return labels;
}

TEST_F(SudoTest, PromptsAreAnsweredThroughTheDialog) {
    if (!CanPlayAdministrator()) {
        GTEST_SKIP() << "no user of the group \"sudo\" can be played here";
    }
    const QString pw = QString::fromLatin1(kPassword);
    const QString ask = "ask:" + pw + ":0";
    const QString touch = "echo ran > \"$MARKER\"";
    // Two cases rest on their times: "slow=2500" keeps the dialog open beyond the limit of 1000 ms
    // and must still succeed, while "sleep 30" under the same limit must fail. The forged prompt
    // has a spare answer "x" that a second dialog would use up, so a count of 1 shows that none
    // opened.
    const struct {
        const char* name;
        QString sudoMode, answers, script, runLimit;
        bool result;
        int dialogs;
        bool ran;
    } cases[] = {
        {"right password", ask, "pw=" + pw, touch, "", true, 1, true},
        {"two wrong, then right", ask, "pw=a1,pw=b2,pw=" + pw, touch, "", true, 3, true},
        {"a sixth prompt ends it", ask, "pw=1,pw=2,pw=3,pw=4,pw=5,pw=" + pw, touch, "", false, 5,
         false},
        {"sudo gives up", "ask:" + pw + ":3", "pw=1,pw=2,pw=3", touch, "", false, 3, false},
        {"cancel", ask, "cancel", touch, "", false, 1, false},
        {"empty password", ask, "pw=", touch, "", false, 1, false},
        {"the command fails", ask, "pw=" + pw, "exit 3", "", false, 1, false},
        {"sudo asks nothing", "nopasswd", "", "echo hello; echo sx.UserPasswd; " + touch, "", true,
         0, true},
        {"a forged prompt", ask, "pw=" + pw + ",pw=x", "echo sx.UserPasswd.0:; sleep 0.3; " + touch,
         "", true, 1, true},
        {"the dialog's time is not the command's", ask, "slow=2500:pw=" + pw, touch, "1000", true,
         1, true},
        {"the run limit", ask, "pw=" + pw, "sleep 30; " + touch, "1000", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const ProbeRun run = Run(c.answers, c.script, c.sudoMode, c.runLimit);
        EXPECT_EQ(run.result, c.result) << run.output.toStdString();
        // Has to be an ASSERT, since the loop below indexes the dialogs up to the expected count.
        ASSERT_EQ(run.dialogs.size(), c.dialogs) << run.output.toStdString();
        for (int n = 0; n < c.dialogs; ++n) {
            // With three dialogs the labels must end in "(1/5)", "(2/5)" and "(3/5)", in that
            // order.
            EXPECT_EQ(run.dialogs.at(n), EnglishText(1416) + Prompts(c.dialogs).at(n));
        }
        EXPECT_EQ(run.ran, c.ran);
        // Several prompts belong to one sudo process: a wrong password must not start a second
        // one.
        EXPECT_EQ(run.sudoCalls, 1);
        EXPECT_TRUE(run.boxes.isEmpty());
        // Below the 30 seconds of the sleeping script, so a run limit that merely waited for the
        // command would show.
        EXPECT_LT(clock.elapsed(), 25000);
        EXPECT_TRUE(run.output.contains("cmd input: /bin/sh -c "));
        EXPECT_TRUE(run.logs.contains("Command sudo stopped."));
        EXPECT_FALSE(run.output.contains(pw) || run.logs.contains(kPassword));
        for (const QString& wrong : {"a1", "b2"}) {
            EXPECT_FALSE(run.logs.contains(wrong.toLatin1()));
        }
    }
}

TEST_F(SudoTest, OnlyAdministratorsAreAskedAndRootRunsTheCommandItself) {
    // Without root the probe keeps the tester's own groups, so the refusal can be seen only if
    // that user is outside "sudo".
    if (::getuid() != 0) {
        if (CSudo::IsUserInSudoGroup()) {
            GTEST_SKIP() << "needs root to play a user outside the group \"sudo\"";
        }
    }
    // The null group clears the supplementary groups. With "nopasswd" a sudo that was reached
    // would need no answer, so the missing record and marker show the refusal came before it.
    const ProbeRun refused = Run("pw=x", "echo ran > \"$MARKER\"", "nopasswd", QString(), nullptr);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.boxes, QStringList{EnglishText(1012) + "|" + EnglishText(1416)});
    EXPECT_EQ(refused.sudoCalls, 0);
    EXPECT_FALSE(refused.ran);
    if (::getuid() != 0) {
        return;
    }
    // asRoot skips setpriv, which leaves the group argument without effect. The marker together
    // with zero sudo calls shows the command ran directly, and its prompt-like output must open no
    // dialog.
    const ProbeRun root =
        Run("", "echo sx.UserPasswd.0:; echo ran > \"$MARKER\"", "nopasswd", {}, "sudo", true);
    EXPECT_TRUE(root.result) << root.output.toStdString();
    EXPECT_TRUE(root.dialogs.isEmpty());
    EXPECT_EQ(root.sudoCalls, 0);
    EXPECT_TRUE(root.ran);
}

}  // namespace
