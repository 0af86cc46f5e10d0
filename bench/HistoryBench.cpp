// "history": the search history over a large "history.db". Writes N records (--rows,
// default 100,000) into a fresh history file of the bench's own data root: 1,000 of
// today, 10,000 of yesterday and the rest spread over the year before last week,
// oldest first. Then, offscreen:
//   show_ms   the first ShowHistory (every record read, grouped and the first
//             batches built) until the window is exposed with its rows;
//   add_ms    one AddRecord of a new file (median of 21; add_ms_max the slowest);
//   clear_ms  clearing the yesterday group of 10,000 records as the user does: the
//             header's clear, its question answered Yes at once by a 0 ms timer,
//             the rows gone from the window and from the file.
// Prints one JSON line {"rows","show_ms","first_rows","add_ms","add_ms_max",
// "clear_ms","cleared"}; first_rows: the rows today's group shows (its More row
// included), cleared: the records the clear took from the file. Goals at 100,000: show <= 300 ms,
// add <= 20 ms, clear <= 1 s. Usage: history [--rows N] [--folder F] (F: <program
// folder>/bench-data/history). Main thread.
#include "HistoryBench.h"

#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchFolder.h"
#include "BenchOutput.h"
#include "MyTrack/HistoryController.h"
#include "MyTrack/QuickHistoryView.h"
#include "core/AppPath.h"
#include "filetypes/Language.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kToday = 1000;
constexpr int kYesterday = 10000;
constexpr int kAddRuns = 21;

struct HistoryOptions {
    int rows = 100000;
    QString folder;
};

bool ParseOptions(int argc, char** argv, HistoryOptions& options) {
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--rows") == 0 && k + 1 < argc) {
            options.rows = std::max(kToday + kYesterday, std::atoi(argv[++k]));
        } else if (std::strcmp(argv[k], "--folder") == 0 && k + 1 < argc) {
            options.folder = QString::fromLocal8Bit(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: serlix-bench history [--rows N] [--folder F]\n");
            return false;
        }
    }
    if (options.folder.isEmpty()) {
        options.folder = BenchFolder(1, argv, QStringLiteral("history"));
    }
    return true;
}

// The time of record k of n, oldest first: the year before last week, then
// yesterday's 10,000, then today's 1,000 (all in the past).
qint64 RecordTime(int k, int n, qint64 now) {
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
    const int older = n - kToday - kYesterday;
    if (k < older) {
        return midnight - 400 * 86400LL + k * (390 * 86400LL / std::max(older, 1));
    }
    if (k < older + kYesterday) {
        return midnight - 86400 + (k - older) * 8;
    }
    return midnight + (now - midnight) * (k - older - kYesterday) / (kToday + 1);
}

bool WriteRecords(const QString& path, int n) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db,
                 "CREATE TABLE history (ID INTEGER PRIMARY KEY AUTOINCREMENT, SEARCHWORDS TEXT "
                 "NOT NULL, TIME INTEGER NOT NULL, NAME TEXT NOT NULL, PATH TEXT NOT NULL);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO history (SEARCHWORDS, TIME, NAME, PATH) VALUES (?,?,?,?)",
                       -1, &stmt, nullptr);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    bool ok = stmt != nullptr;
    for (int k = 0; k < n && ok; ++k) {
        const QByteArray name = "quarterly report " + QByteArray::number(k) + ".docx";
        const QByteArray folder = "/home/user/Documents/projects/" + QByteArray::number(k % 97);
        sqlite3_bind_text(stmt, 1, "annual report", -1, SQLITE_STATIC);
        sqlite3_bind_int64(stmt, 2, RecordTime(k, n, now));
        sqlite3_bind_text(stmt, 3, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 4, folder.constData(), folder.size(), SQLITE_TRANSIENT);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

double MsSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

double ShowMs(CHistoryController& controller) {
    QElapsedTimer timer;
    timer.start();
    controller.ShowHistory();
    if (!QTest::qWaitForWindowExposed(controller.View())) {
        return -1;
    }
    QApplication::processEvents();
    return MsSince(timer);
}

void AddMs(CHistoryController& controller, double& median, double& slowest) {
    std::vector<double> times;
    for (int k = 0; k < kAddRuns; ++k) {
        QElapsedTimer timer;
        timer.start();
        controller.AddRecord(QStringLiteral("bench"), QStringLiteral("new %1.txt").arg(k),
                             QStringLiteral("/home/user/bench"));
        times.push_back(MsSince(timer));
    }
    std::sort(times.begin(), times.end());
    median = times[times.size() / 2];
    slowest = times.back();
}

double ClearMs(CHistoryController& controller) {
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->button(QMessageBox::Yes) != nullptr) {
            box->button(QMessageBox::Yes)->click();
            answer.stop();
        }
    });
    answer.start();
    QElapsedTimer timer;
    timer.start();
    controller.View()->delHistories(TP_YESTERDAY);
    return MsSince(timer);
}

int CountRows(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM history", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        count = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

}  // namespace

int RunHistoryBench(int argc, char** argv) {
    HistoryOptions options;
    if (!ParseOptions(argc, argv, options) || !UseBenchDataRoot(options.folder)) {
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    InitSettings();
    CLanguage::CreateInstance(nullptr, QStringLiteral("English"),
                              QCoreApplication::applicationDirPath() + "/../bin/Language");
    const QString path = GetPrivatePath(QStringLiteral("history.db"));
    if (!WriteRecords(path, options.rows)) {
        std::fprintf(stderr, "serlix-bench history: cannot write %s\n", path.toUtf8().constData());
        return 1;
    }
    QWidget window;
    CHistoryController controller(&window);
    const double show = ShowMs(controller);
    QTreeWidgetItem* today = controller.View()->GroupItem(TP_TODAY);
    int firstRows = 0;
    for (int k = 0; k < today->childCount(); ++k) {
        firstRows += today->child(k)->isHidden() ? 0 : 1;
    }
    double add = 0;
    double addMax = 0;
    AddMs(controller, add, addMax);
    const int before = CountRows(path);
    const double clear = ClearMs(controller);
    std::fprintf(BenchOut(),
                 "{\"rows\": %d, \"show_ms\": %.1f, \"first_rows\": %d, \"add_ms\": %.2f, "
                 "\"add_ms_max\": %.2f, \"clear_ms\": %.1f, \"cleared\": %d}\n",
                 options.rows, show, firstRows, add, addMax, clear, before - CountRows(path));
    return 0;
}
