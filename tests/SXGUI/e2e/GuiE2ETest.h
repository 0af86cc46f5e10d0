// The shared fixture of the end-to-end tests of the search program: the test runs
// itself again under `xvfb-run -a` (the copy does the work), writes a folder of
// documents that the index rules cover, starts the real sxgui (which installs and
// starts the real sxservice) in a data root, service name and HTTP port of its
// own with quick intervals, waits for the index, reads the program's log and
// ends every process of the data root afterwards. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

#include "DesktopHands.h"

namespace sxtest {

inline constexpr int kE2EIndexMs = 180000;
inline constexpr int kE2EStepMs = 60000;

class GuiE2ETest : public ::testing::Test {
protected:
    explicit GuiE2ETest(const QString& suite) : m_hands(suite) {}
    void TearDown() override;

    // Skips the test, saying why, where xvfb-run or xdotool is missing.
    static bool ToolsMissing(std::string& why);
    // Runs this test again under xvfb-run; false when it ran here already. Two
    // servers started at once may pick the same display, and then one of them
    // fails before the copy runs: that start is tried again.
    bool RanUnderXvfb();

    // Writes the documents (relative path, content) below a new folder whose text
    // files and files of the other types (".png") alone the index rules cover.
    void WriteDocuments(const QList<QPair<QString, QByteArray>>& documents,
                        const QStringList& otherTypes = {});
    // arguments: the command line (a new window by default).
    void StartGui(const QStringList& arguments = {QStringLiteral("/ns")});
    // Waits until the service has indexed the documents, the window has loaded the
    // index (their log lines) and a search for word in "/" counts count files.
    bool WaitForIndex(const QString& word, int count);
    // Waits for the search-end line after the first seen and returns its count
    // (-1: none came).
    int NextSearchCount(int seen);
    // Answers the boxes the last start may leave (index syncing, a slow service).
    bool AnswerStartBoxes();
    // Quits by Escape as a search starts; true when the program ended by itself with 0.
    bool QuitCleanly();
    void Step(const QString& name) { EXPECT_TRUE(m_hands.Shoot(name)) << name.toStdString(); }

    // Every log file of the data root (or those whose name starts with prefix), in name order.
    static QString DataRootLog(const QString& prefix = QString());
    static QStringList LogFiles(const QString& prefix);
    static QHash<QString, qint64> LogSizes();
    // What the log files hold beyond the sizes given (new files whole).
    static QString LogSince(const QHash<QString, qint64>& sizes);
    static QList<int> SearchEndCounts();

    QString m_tree;
    // The program StartGui starts (a test may start a copy).
    QString m_program = QStringLiteral(SX_SXGUI_BUILT);
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_gui;
    // Where the log stood when the program was last started.
    QHash<QString, qint64> m_logAtStart;
    DesktopHands m_hands;

private:
    static int RunCopyUnderXvfb(const QString& startedFile);
};

}  // namespace sxtest

// The start of every end-to-end test body: skipped without the tools; the outer run
// only waits for its copy under Xvfb; the copy goes on with a display.
#define SX_E2E_ON_DISPLAY()                         \
    do {                                            \
        std::string why;                            \
        if (ToolsMissing(why)) {                    \
            GTEST_SKIP() << why;                    \
        }                                           \
        if (RanUnderXvfb()) {                       \
            return;                                 \
        }                                           \
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()); \
    } while (false)
