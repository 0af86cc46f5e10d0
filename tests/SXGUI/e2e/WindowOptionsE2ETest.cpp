// The view menu, the floating-preview restart and the translation panel as a new
// user meets them: the real sxgui on an Xvfb display over a temporary data root,
// its menus worked from the keyboard (Alt, then the arrow keys) through xdotool.
// Options chosen in the menus hold after the program is quit from its file menu
// and started again, on the screen (the restarted window looks as the quit one did
// and unlike a new one; its size is kept) and in the settings store; zoom is for
// the session only. The floating-preview restart leaves exactly one window, that
// of a new process, which holds the user's hot key, and the old one ends; a restart that cannot
// start the program leaves the window up, saying so. Without the translation library the program
// runs with translation off; a settings store that another program keeps locked
// fails the writes, and the options still apply for the session. Screens go to
// build/screenshots/window/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <functional>

#include "GuiE2ETest.h"
#include "ScreenDiff.h"
#include "SettingsStoreProbe.h"
#include "TestEnvironment.h"
#include "XClient.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

using sxtest::DesktopHands;
using sxtest::WaitUntil;

// The menu bar's menus, as Alt and Right reach them, and their entries as Down
// reaches them (separators are skipped).
constexpr int kFileMenu = 0;
constexpr int kViewMenu = 2;
constexpr int kToolMenu = 3;
constexpr int kZoomIn = 0;
constexpr int kPreviewShown = 3;
constexpr int kWordWrap = 4;
constexpr int kFloatingPreview = 5;
constexpr int kLineNumbers = 6;
constexpr int kTextSnippets = 8;
constexpr int kResultColumns = 9;
// The result-column submenu's entry, as Right (which opens it on its first) and
// Down reach it.
constexpr int kFolderColumn = 1;
constexpr int kTranslate = 7;
// A hot key of the user's own, and its X modifier masks.
constexpr char kCustomHotkey[] = "Ctrl+Alt+K";
constexpr quint32 kCustomHotkeyMods = sxtest::XClient::kControlMask | sxtest::XClient::kAltMask;

// The only file holding kWord, with lines longer than the preview is wide; the
// selection sent for translation has a slash the panel never sees.
constexpr char kWord[] = "lantern";
QByteArray LongLines() {
    QByteArray text = "Harbour log and/or notes of the lantern keeper\n";
    for (int line = 1; line <= 30; ++line) {
        text += "Line " + QByteArray::number(line) +
                ": the harbour ferry waits for the tide while the gulls circle the old "
                "breakwater and the lantern keeper writes down the wind\n";
    }
    return text;
}

// The result list's first row below the open filter panel (the name in it), and
// the preview's text, from the window's corner. The name is dark text: once it
// is drawn, the row is there; selected, most of its pixels change.
constexpr int kFirstRowX = 81;
constexpr int kFirstRowY = 244;
const QRect kFirstRowName(20, kFirstRowY - 6, 120, 12);
constexpr int kRowText = 20;
constexpr double kRowSelected = 0.3;
constexpr int kPreviewTextX = 806;
constexpr int kPreviewTextY = 200;
// The status bar along the window's bottom shows the index's progress: it is no
// part of the compared screen.
constexpr int kStatusBarHeight = 30;
// Screens that show the same state differ at most by a blinking caret; a changed
// option redraws a good part of the window.
constexpr double kSameScreen = 0.005;
constexpr double kOtherScreen = 0.02;
// The boxes' titles and the one X gives the windows of open menus.
const QString kMenuTitle = QString::fromLatin1(DesktopHands::kUntitled);
const QString kNoticeTitle = QStringLiteral("Notice");
const QString kWarningTitle = QStringLiteral("Warning");

// Whether process pid runs (a zombie has ended).
bool ProcessRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

class WindowOptionsE2ETest : public sxtest::GuiE2ETest {
protected:
    WindowOptionsE2ETest() : GuiE2ETest(QStringLiteral("window")) {}

    void WriteFixture() {
        ASSERT_NO_FATAL_FAILURE(WriteDocuments(
            {{"harbour-log.txt", LongLines()}, {"trip.txt", "boats in the harbour at dawn"}}));
    }

    void StartAndLoad() {
        ASSERT_NO_FATAL_FAILURE(StartGui());
        m_pid = m_gui->processId();
        ASSERT_TRUE(m_hands.FindWindow(m_pid, sxtest::kE2EStepMs));
        ASSERT_TRUE(WaitForIndex(kWord, 1)) << DataRootLog().toStdString();
        ASSERT_TRUE(AnswerStartBoxes()) << DataRootLog().toStdString();
    }

    // The visible windows of the program titled title.
    QStringList WindowsTitled(const QString& title) {
        QStringList titled;
        for (const QString& id : m_hands.OtherWindows(m_pid)) {
            QString name;
            if (DesktopHands::Xdotool({"getwindowname", id}, &name) && name.trimmed() == title) {
                titled << id;
            }
        }
        return titled;
    }
    // Waits for the program's box titled title and gives it the keyboard.
    bool FocusBox(const QString& title, QString* id) {
        QStringList boxes;
        return WaitUntil([&] { return !(boxes = WindowsTitled(title)).isEmpty(); },
                         sxtest::kE2EStepMs) &&
               m_hands.FocusWindow(*id = boxes.first());
    }
    // Presses keys in the focused box id and waits until it has gone.
    bool CloseBox(const QString& id, const QStringList& keys) {
        return m_hands.Keys(keys) &&
               WaitUntil([&] { return !m_hands.OtherWindows(m_pid).contains(id); },
                         sxtest::kE2EStepMs);
    }

    // Opens menu of the menu bar with its first entry active, then goes down to
    // entry and presses keys there (Return chooses it; Right opens a submenu).
    bool InMenu(int menu, int entry, const QStringList& keys) {
        QStringList path{QStringLiteral("alt")};
        for (int i = 0; i < menu; ++i) {
            path << QStringLiteral("Right");
        }
        path << QStringLiteral("Down");
        for (int i = 0; i < entry; ++i) {
            path << QStringLiteral("Down");
        }
        return m_hands.Focus() && m_hands.Keys(path + keys);
    }
    // Chooses the entry and waits until the menu has closed: the entry's work has
    // run then (a menu runs it as it closes).
    bool Choose(int menu, int entry, const QStringList& keys = {QStringLiteral("Return")}) {
        return InMenu(menu, entry, keys) && MenuClosed();
    }
    bool MenuClosed() {
        return WaitUntil([this] { return WindowsTitled(kMenuTitle).isEmpty(); },
                         sxtest::kE2EStepMs);
    }

    // Searches kWord from the search box, optionally opens the filter panel, waits
    // until the one result's row is drawn where a click reaches it (below the open
    // panel: the window opens it at start once it has inputs to put back, as from
    // the second start on) and clicks it until it is selected. The screens:
    // prefix + "-listed" before the click, prefix + "-selected" after.
    void SearchAndOpen(const QString& prefix, bool openFilterPanel = false) {
        const int before = SearchEndCounts().size();
        ASSERT_TRUE(m_hands.Focus());
        ASSERT_TRUE(m_hands.Keys({"ctrl+f", "ctrl+a"}));
        ASSERT_TRUE(m_hands.Type(kWord));
        ASSERT_TRUE(m_hands.Keys({"Return"}));
        ASSERT_EQ(NextSearchCount(before), 1) << DataRootLog().right(4000).toStdString();
        // The search left the focus on the search button; the filter button is next.
        if (openFilterPanel) {
            ASSERT_TRUE(m_hands.Keys({"Tab", "space"}));
        }
        const QString listed = prefix + QStringLiteral("-listed");
        const QString shot = prefix + QStringLiteral("-selected");
        ASSERT_TRUE(WaitUntil(
            [&] {
                Shot(listed);
                return sxtest::DarkPixels(m_hands.ShotFile(listed), FirstRow(listed)) > kRowText;
            },
            sxtest::kE2EStepMs));
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (!m_hands.Click(kFirstRowX, kFirstRowY)) {
                    return false;
                }
                Shot(shot);
                return sxtest::DifferingShare(m_hands.ShotFile(listed), FirstRow(listed),
                                              m_hands.ShotFile(shot),
                                              FirstRow(shot)) > kRowSelected;
            },
            sxtest::kE2EStepMs));
    }
    // Where the first row's name is on the screen shot.
    QRect FirstRow(const QString& shot) const {
        return kFirstRowName.translated(m_windowInShot.value(shot).topLeft());
    }

    // Saves the screen as name, remembering where the window was.
    void Shot(const QString& name) {
        Step(name);
        m_windowInShot[name] = m_hands.WindowRect().adjusted(0, 0, 0, -kStatusBarHeight);
    }
    // How far the window above its status bar differs between the screens a and b.
    double Differs(const QString& a, const QString& b) const {
        return sxtest::DifferingShare(m_hands.ShotFile(a), m_windowInShot.value(a),
                                      m_hands.ShotFile(b), m_windowInShot.value(b));
    }
    // Saves the screen as name until the window there differs from its state on
    // the screen other in more than minShare of its pixels, at most for a step's
    // time; the share that differs in the last shot.
    double ShotUntilChanged(const QString& name, const QString& other,
                            double minShare = kOtherScreen) {
        return ShotUntil(name, other, [minShare](double share) { return share > minShare; });
    }
    // The same until the window there looks as on the screen other.
    double ShotUntilSame(const QString& name, const QString& other) {
        return ShotUntil(name, other,
                         [](double share) { return share >= 0 && share < kSameScreen; });
    }
    double ShotUntil(const QString& name, const QString& other,
                     const std::function<bool(double)>& done) {
        double share = -1;
        WaitUntil(
            [&] {
                Shot(name);
                return done(share = Differs(other, name));
            },
            sxtest::kE2EStepMs);
        std::printf("screens %s and %s differ in %.4f of the window\n", qPrintable(other),
                    qPrintable(name), share);
        return share;
    }

    // Quits as a user does, from the file menu (its last entry, reached upwards);
    // true when the program ended by itself in time (with 0, where it is the test's
    // own child).
    // Opens the menu and waits until it is on the screen. A key of an earlier step
    // that the busy program handled late can leave the menu bar active, so that
    // Alt closes it instead: then the keys are pressed once more.
    bool MenuOpened(int menu) {
        const auto shown = [this] { return !WindowsTitled(kMenuTitle).isEmpty(); };
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!InMenu(menu, 0, {})) {
                return false;
            }
            if (WaitUntil(shown, sxtest::kE2EStepMs / 4)) {
                return true;
            }
            m_hands.Keys({"Escape", "Escape"});
        }
        return false;
    }
    bool QuitFromMenu() {
        const qint64 pid = m_pid;
        const bool child = m_gui->processId() == pid;
        if (!MenuOpened(kFileMenu) || !m_hands.Keys({"Up", "Return"}) ||
            !WaitUntil([pid] { return !ProcessRuns(pid); }, sxtest::kE2EStepMs)) {
            return false;
        }
        if (!child) {
            return true;
        }
        const bool ended =
            m_gui->state() == QProcess::NotRunning || m_gui->waitForFinished(sxtest::kE2EStepMs);
        return ended && m_gui->exitStatus() == QProcess::NormalExit && m_gui->exitCode() == 0;
    }

    // The search programs that run with this test's data root.
    QList<qint64> ProgramsOfDataRoot() const {
        const QByteArray marker = "XDG_DATA_HOME=" + qgetenv("XDG_DATA_HOME");
        const QString program = QFileInfo(m_program).canonicalFilePath();
        QList<qint64> pids;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const qint64 pid = entry.toLongLong();
            QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
            if (pid > 0 && ProcessRuns(pid) &&
                QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() ==
                    program &&
                environ.open(QIODevice::ReadOnly) &&
                environ.readAll().split('\0').contains(marker)) {
                pids << pid;
            }
        }
        return pids;
    }

    // The processes whose main windows are on the screen (their titles start with
    // the program's name; menus and boxes have titles of their own).
    static QList<qint64> MainWindowOwners() {
        QString ids;
        DesktopHands::Xdotool({"search", "--onlyvisible", "--name", "^Serlix "}, &ids);
        QList<qint64> owners;
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            QString pid;
            DesktopHands::Xdotool({"getwindowpid", id}, &pid);
            owners << pid.trimmed().toLongLong();
        }
        return owners;
    }
    // Selects the preview's first line ("and/or" in it) and asks for its
    // translation with the preview's own key.
    bool TranslateFirstLine() {
        return m_hands.Click(kPreviewTextX, kPreviewTextY) &&
               m_hands.Keys({"ctrl+Home", "shift+End", "alt+t"});
    }

    // Answers the question a floating-preview change asks: Yes, which is not the
    // default (Tab moves there from No, Space presses it).
    void AnswerRestartYes(const QString& shot) {
        ASSERT_TRUE(Choose(kViewMenu, kFloatingPreview));
        QString question;
        ASSERT_TRUE(FocusBox(kNoticeTitle, &question));
        Shot(shot);
        ASSERT_TRUE(CloseBox(question, {"Tab", "space"}));
    }

    // A folder holding what the program's folder holds (hard links where the file
    // system allows them), without the files whose names start with leaveOut; the
    // copy of the program in it becomes the program the test starts.
    void CopyProgramFolder(const QString& leaveOut) {
        const QString from = QFileInfo(QStringLiteral(SX_SXGUI_BUILT)).absolutePath();
        const QString to = sxtest::MakeTempDir(QStringLiteral("program"));
        QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            const QString target = to + entry.filePath().mid(from.size());
            if (!leaveOut.isEmpty() && entry.fileName().startsWith(leaveOut)) {
                continue;
            }
            if (entry.isSymLink()) {
                ASSERT_TRUE(QFile::link(entry.symLinkTarget(), target)) << qPrintable(target);
            } else if (entry.isDir()) {
                ASSERT_TRUE(QDir().mkpath(target));
            } else if (::link(QFile::encodeName(entry.filePath()), QFile::encodeName(target)) !=
                       0) {
                ASSERT_TRUE(QFile::copy(entry.filePath(), target)) << qPrintable(target);
            }
        }
        m_program = to + QStringLiteral("/") + QFileInfo(m_program).fileName();
    }

    // The program the hands work on.
    qint64 m_pid = 0;
    QHash<QString, QRect> m_windowInShot;
};

TEST_F(WindowOptionsE2ETest, ViewOptionsChosenInTheMenusHoldAfterARestart) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("options-00"), true));
    EXPECT_GT(ShotUntilChanged("options-01-defaults", "options-00-listed"), kOtherScreen);

    // Word wrap, line numbers, the snippet pane and the folder column off; the
    // window made smaller.
    ASSERT_TRUE(Choose(kViewMenu, kWordWrap));
    ASSERT_TRUE(Choose(kViewMenu, kLineNumbers));
    ASSERT_TRUE(Choose(kViewMenu, kTextSnippets));
    QStringList folderColumn{QStringLiteral("Right")};
    for (int i = 0; i < kFolderColumn; ++i) {
        folderColumn << QStringLiteral("Down");
    }
    ASSERT_TRUE(Choose(kViewMenu, kResultColumns, folderColumn << QStringLiteral("Return")));
    const QRect started = m_hands.WindowRect();
    ASSERT_TRUE(m_hands.Resize(started.width() - 80, started.height() - 60));
    const QRect resized = m_hands.WindowRect();
    ASSERT_EQ(resized.size(), QSize(started.width() - 80, started.height() - 60));
    EXPECT_GT(ShotUntilChanged("options-02-chosen", "options-01-defaults"), kOtherScreen);
    // Zoom works now and is not kept.
    ASSERT_TRUE(Choose(kViewMenu, kZoomIn));
    EXPECT_GT(ShotUntilChanged("options-03-zoomed", "options-02-chosen"), kOtherScreen);
    // The preview pane hidden last: the next start shows the list alone.
    ASSERT_TRUE(Choose(kViewMenu, kPreviewShown));
    EXPECT_GT(ShotUntilChanged("options-04-preview-hidden", "options-03-zoomed"), kOtherScreen);
    ASSERT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();

    for (const char* name : {"PreviewWordWrap", "LineNumbers", "ShowTextSnippet",
                             "ResultColumnFolder", "PreviewShown"}) {
        EXPECT_EQ(sxtest::FileValue(QString::fromLatin1(name)), "0") << name;
    }
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    // The place is Qt's to choose (without a window manager it keeps the top 20
    // pixels free for a title bar); the size is the one the user gave.
    EXPECT_EQ(m_hands.WindowRect().size(), resized.size());
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("options-05")));
    EXPECT_LT(ShotUntilSame("options-05-restarted", "options-04-preview-hidden"), kSameScreen);
    ASSERT_TRUE(InMenu(kViewMenu, kPreviewShown, {}));
    ASSERT_TRUE(
        WaitUntil([this] { return !WindowsTitled(kMenuTitle).isEmpty(); }, sxtest::kE2EStepMs));
    Shot(QStringLiteral("e2e-view-menu"));
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    // A click while the menu is still open would only close it.
    ASSERT_TRUE(MenuClosed());
    // A hidden preview opened nothing, and the current row opens only when it
    // becomes current: a new search opens it again.
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("options-06")));
    EXPECT_LT(ShotUntilSame("options-06-preview-shown", "options-02-chosen"), kSameScreen);
    EXPECT_GT(Differs("options-01-defaults", "options-06-preview-shown"), kOtherScreen);
    EXPECT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();
}

// Yes to the restart question: the old process ends by itself, one new process
// of the program runs and its window is the only one on the screen, the preview
// now floating in a dock of its own.
TEST_F(WindowOptionsE2ETest, TheFloatingPreviewRestartLeavesOneWindowOfANewProcess) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    InitSettings();
    ASSERT_TRUE(SetSettingValue(QString::fromLatin1(kSettingTrayHotkey), kCustomHotkey));
    ReleaseSettings();
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    const qint64 old = m_pid;
    ASSERT_EQ(MainWindowOwners(), QList<qint64>{old});
    sxtest::XClient other;
    ASSERT_TRUE(other.IsOpen());
    const quint32 k = other.Keycode("k");
    ASSERT_FALSE(other.Grab(k, kCustomHotkeyMods)) << "the window holds its hot key";
    m_logAtStart = LogSizes();
    ASSERT_NO_FATAL_FAILURE(AnswerRestartYes(QStringLiteral("restart-01-question")));

    ASSERT_TRUE(m_gui->waitForFinished(sxtest::kE2EStepMs));
    EXPECT_EQ(m_gui->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_gui->exitCode(), 0);
    QList<qint64> programs;
    ASSERT_TRUE(WaitUntil([&] { return !(programs = ProgramsOfDataRoot()).isEmpty(); },
                          sxtest::kE2EStepMs));
    ASSERT_EQ(programs.size(), 1);
    m_pid = programs.first();
    EXPECT_NE(m_pid, old);
    ASSERT_TRUE(m_hands.FindWindow(m_pid, sxtest::kE2EStepMs));
    // The new window has loaded once its programming interface listens.
    ASSERT_TRUE(
        WaitUntil([this] { return LogSince(m_logAtStart).contains("Started JsonRPC SDK service"); },
                  sxtest::kE2EIndexMs))
        << LogSince(m_logAtStart).toStdString();
    ASSERT_TRUE(m_hands.AnswerOpenBoxes(m_pid, sxtest::kE2EStepMs));
    EXPECT_EQ(MainWindowOwners(), QList<qint64>{m_pid});
    EXPECT_EQ(sxtest::FileValue(QStringLiteral("FloatPreview")), "1");
    // The new window took over the custom hot key (and with it set up its tray).
    EXPECT_EQ(sxtest::FileValue(QStringLiteral("TrayHotkey")), kCustomHotkey);
    EXPECT_FALSE(other.Grab(k, kCustomHotkeyMods)) << LogSince(m_logAtStart).toStdString();
    Shot(QStringLiteral("restart-02-new-window"));
    EXPECT_TRUE(QuitFromMenu()) << LogSince(m_logAtStart).toStdString();
}

// A restart that cannot start the program (its file is gone) leaves the window
// up and says so; the floating preview waits for the next start.
TEST_F(WindowOptionsE2ETest, ARestartThatCannotStartTheProgramKeepsTheWindowAndSaysSo) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(CopyProgramFolder(QString()));
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ASSERT_TRUE(QFile::remove(m_program));
    m_logAtStart = LogSizes();
    ASSERT_NO_FATAL_FAILURE(AnswerRestartYes(QStringLiteral("restart-failed-01-question")));

    QString warning;
    ASSERT_TRUE(FocusBox(kWarningTitle, &warning));
    Shot(QStringLiteral("restart-failed-02-said"));
    EXPECT_TRUE(LogSince(m_logAtStart).contains("Cannot start"))
        << LogSince(m_logAtStart).toStdString();
    ASSERT_TRUE(CloseBox(warning, {"Return"}));
    EXPECT_EQ(m_gui->state(), QProcess::Running);
    EXPECT_EQ(MainWindowOwners(), QList<qint64>{m_pid});
    EXPECT_EQ(sxtest::FileValue(QStringLiteral("FloatPreview")), "1");
    Shot(QStringLiteral("restart-failed-03-window-stays"));
    EXPECT_TRUE(QuitFromMenu()) << LogSince(m_logAtStart).toStdString();
}

// The tools menu's translate entry shows the translation panel at the foot of
// the preview (saying first that no network can be reached: no address is set),
// and the preview's translate key hands it the selection.
TEST_F(WindowOptionsE2ETest, TheTranslationPanelShowsTheSelectedText) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("translate-00"), true));
    EXPECT_GT(ShotUntilChanged("translate-01-opened", "translate-00-listed"), kOtherScreen);
    ASSERT_TRUE(Choose(kToolMenu, kTranslate));
    QString warning;
    ASSERT_TRUE(FocusBox(kWarningTitle, &warning));
    ASSERT_TRUE(CloseBox(warning, {"Return"}));
    EXPECT_GT(ShotUntilChanged("translate-02-panel", "translate-01-opened"), kOtherScreen);
    ASSERT_TRUE(TranslateFirstLine());
    // The selected line appears in the panel.
    EXPECT_GT(ShotUntilChanged("e2e-translation-dock", "translate-02-panel", kSameScreen),
              kSameScreen);
    EXPECT_TRUE(m_hands.OtherWindows(m_pid).isEmpty());
    EXPECT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();
}

// Run from a folder without libtrans.so.1, the program starts and says in its log
// that translation is off; the translate key asks nothing (a box would take the
// keys that open the tools menu next, and stay once the menu has closed), and the
// menu's translate entry is greyed.
TEST_F(WindowOptionsE2ETest, WithoutTheTranslationLibraryTheProgramRunsWithTranslationOff) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(CopyProgramFolder(QStringLiteral("libtrans.so")));
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    const QString off =
        QStringLiteral("No translation library in %1: translation is off (not found).")
            .arg(QFileInfo(m_program).canonicalPath());
    EXPECT_TRUE(DataRootLog().contains(off)) << DataRootLog().toStdString();
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("untranslated-00"), true));
    EXPECT_GT(ShotUntilChanged("untranslated-01-opened", "untranslated-00-listed"), kOtherScreen);
    ASSERT_TRUE(TranslateFirstLine());
    ASSERT_TRUE(InMenu(kToolMenu, 0, {}));
    ASSERT_TRUE(
        WaitUntil([this] { return !WindowsTitled(kMenuTitle).isEmpty(); }, sxtest::kE2EStepMs));
    Shot(QStringLiteral("e2e-translate-off"));
    // The menu closed, no other window is left.
    ASSERT_TRUE(m_hands.Keys({"Escape", "Escape"}));
    EXPECT_TRUE(
        WaitUntil([this] { return m_hands.OtherWindows(m_pid).isEmpty(); }, sxtest::kE2EStepMs));
    EXPECT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();
}

// While another program keeps the settings store locked, hiding the preview
// cannot be stored: the pane hides all the same, nothing breaks, and the next
// start shows the pane as the store still says.
TEST_F(WindowOptionsE2ETest, AFailedSettingsWriteLeavesTheOptionForTheSession) {
    SX_E2E_ON_DISPLAY();
    // Writes then fail after a short wait for the lock instead of a minute's.
    qputenv("SX_SETTINGS_BUSY_MS", "100");
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("locked-00"), true));
    EXPECT_GT(ShotUntilChanged("locked-01-opened", "locked-00-listed"), kOtherScreen);
    m_logAtStart = LogSizes();
    {
        sxtest::StoreWriteLock otherProgram;
        ASSERT_TRUE(Choose(kViewMenu, kPreviewShown));
        ASSERT_TRUE(WaitUntil(
            [this] { return LogSince(m_logAtStart).contains("Setting PreviewShown not stored"); },
            sxtest::kE2EStepMs));
        EXPECT_GT(ShotUntilChanged("locked-02-preview-hidden", "locked-01-opened"), kOtherScreen);
    }
    EXPECT_NE(sxtest::FileValue(QStringLiteral("PreviewShown")), "0");
    ASSERT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();

    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen(QStringLiteral("locked-03")));
    EXPECT_LT(ShotUntilSame("locked-03-restarted", "locked-01-opened"), kSameScreen);
    EXPECT_TRUE(QuitFromMenu()) << DataRootLog().right(4000).toStdString();
}

}  // namespace
