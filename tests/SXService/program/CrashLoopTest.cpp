// The index service killed with SIGKILL at random moments while it indexes a
// corpus of a few hundred small documents of mixed kinds (plain text, web pages
// and rich text through the office extractor, Word documents, PDFs through the
// special-format extractor, zip archives), restarted each time and asked again to
// sync. After every kill the indexes pass the index check, no process of the
// test's data root is left (no extractor outlives the service), and once the next
// service is up no extraction segment of a killed one is left in /dev/shm. At the
// end every document, with the text of its latest version, is in the index.
//
// The moments of the kills come from a seeded generator; the seed is printed and
// SX_CRASH_LOOP_SEED replays it.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <iostream>

#include "ArchiveFixture.h"
#include "IndexingDone.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/IndexFormat.h"
#include "store/IndexStat.h"

namespace {

constexpr int kRounds = 20;
// A kill comes at most this long after the sync was asked for: the service has
// then walked the corpus and extracts, writes, commits and merges.
constexpr int kLatestKillMs = 1500;
// The last sync indexes the whole corpus, on a loaded machine too.
constexpr int kFinalWaitMs = 300000;

// Kinds of the corpus: the suffix and how a document of that kind is written.
enum class Kind { Text, Html, Rtf, Docx, Pdf, Zip };

struct KindShare {
    Kind kind;
    const char* suffix;
    int initial;   // documents at the start
    int perRound;  // documents added before every start
};

const KindShare kKinds[] = {
    {Kind::Text, ".txt", 120, 4}, {Kind::Html, ".html", 50, 2}, {Kind::Rtf, ".rtf", 30, 1},
    {Kind::Docx, ".docx", 12, 0}, {Kind::Pdf, ".pdf", 8, 0},    {Kind::Zip, ".zip", 12, 1},
};

// A word that stands for one version of one document (the word of a fixture copy
// is the fixture's own).
QString Marker(const char* kind, int number, int version) {
    return QStringLiteral("loop%1n%2v%3").arg(QLatin1String(kind)).arg(number).arg(version);
}

qint64 SeedOfThisRun() {
    const QByteArray fixed = qgetenv("SX_CRASH_LOOP_SEED");
    return fixed.isEmpty() ? qint64(QRandomGenerator::global()->generate()) : fixed.toLongLong();
}

}  // namespace

class CrashLoopTest : public CServiceProgramTest {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        QStringList suffixes;
        for (const KindShare& share : kKinds) {
            suffixes << QLatin1String(share.suffix);
        }
        IndexTypesBelowTree(suffixes);
        for (const KindShare& share : kKinds) {
            for (int i = 0; i < share.initial; ++i) {
                AddDocument(share);
            }
        }
    }

    // A new document of share's kind, in one of a few folders.
    void AddDocument(const KindShare& share) {
        const int number = m_next[int(share.kind)]++;
        const QString path = QStringLiteral("%1/folder%2/doc%3%4")
                                 .arg(m_tree)
                                 .arg(number % 7)
                                 .arg(number)
                                 .arg(QLatin1String(share.suffix));
        WriteDocument(share.kind, path, number, 0);
    }

    // Writes version of a document and records what the index must hold for it.
    void WriteDocument(Kind kind, const QString& path, int number, int version) {
        switch (kind) {
            case Kind::Text: {
                const QString word = Marker("txt", number, version);
                // Each version has a size of its own: a change within the same second
                // of modification time still shows.
                ASSERT_TRUE(sxtest::WriteFile(
                    path, "plain text holding " + word.toUtf8() + QByteArray(version, '.')));
                m_expected[path] = word;
                break;
            }
            case Kind::Html: {
                const QString word = Marker("html", number, version);
                ASSERT_TRUE(sxtest::WriteFile(
                    path, "<html><head><title>page</title></head><body><p>a page with " +
                              word.toUtf8() + "</p></body></html>"));
                m_expected[path] = word;
                break;
            }
            case Kind::Rtf: {
                const QString word = Marker("rtf", number, version);
                ASSERT_TRUE(sxtest::WriteFile(
                    path,
                    "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard rich text "
                    "with " +
                        word.toUtf8() + "\\par}"));
                m_expected[path] = word;
                break;
            }
            case Kind::Docx:
                ASSERT_TRUE(
                    sxtest::WriteFile(path, sxtest::ReadFile(SX_OFFICE_FIXTURES "/sample.docx")));
                m_expected[path] = QStringLiteral("serlixdocxword");
                break;
            case Kind::Pdf:
                ASSERT_TRUE(
                    sxtest::WriteFile(path, sxtest::ReadFile(SX_FORMAT_FIXTURES "/sample.pdf")));
                m_expected[path] = QStringLiteral("serlixpdfword");
                break;
            case Kind::Zip:
                WriteZip(path, number, version);
                break;
        }
    }

    // A zip of three text members; each member is a document of the index.
    void WriteZip(const QString& path, int number, int version) {
        std::vector<sxtest::ArchiveMember> members;
        for (const char* name : {"first.txt", "second.txt", "inner/third.txt"}) {
            const QString word = Marker("zip", number, version) + QLatin1String(name).left(2);
            members.push_back({QLatin1String(name), "member holding " + word.toUtf8()});
            m_expected[path + "/" + QLatin1String(name)] = word;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip, members));
        m_expected[path] = QStringLiteral("first");  // the archive lists its members
    }

    // Between rounds: new documents, and new versions of a few text documents.
    void ChangeCorpus(int round) {
        for (const KindShare& share : kKinds) {
            for (int i = 0; i < share.perRound; ++i) {
                AddDocument(share);
            }
        }
        for (int number = round; number < m_next[int(Kind::Text)]; number += 41) {
            const QString path =
                QStringLiteral("%1/folder%2/doc%3.txt").arg(m_tree).arg(number % 7).arg(number);
            WriteDocument(Kind::Text, path, number, round + 1);
        }
    }

    // What the last service showed when its sync did not end: for a failure's message.
    std::string LastServiceState(const QProcess& service) const {
        const QString log = LogText();
        return QStringLiteral("service %1, progress %2, renew generation %3, log ends:\n%4")
            .arg(service.state() == QProcess::Running ? "running" : "ended")
            .arg(Result(QStringLiteral("GetProgress")).toInt(-1))
            .arg(RenewGeneration())
            .arg(log.right(4000))
            .toStdString();
    }

    // Runs the index check on the index folder; its output when it fails.
    QString IndexProblems() {
        const RunResult check =
            RunProgram(QStringLiteral(SX_INDEX_CHECK_PROGRAM), {GetIndexFolder()}, 60000);
        if (check.finished && check.exitCode == 0) {
            return QString();
        }
        return QStringLiteral("exit %1: %2%3")
            .arg(check.exitCode)
            .arg(QString::fromUtf8(check.out), QString::fromUtf8(check.err));
    }

    // The program names of the processes of this test that are still running.
    QStringList LeftProcesses() const {
        QStringList names;
        for (const qint64 pid : TestProcesses()) {
            names << QStringLiteral("%1 (%2)").arg(
                QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName(),
                QString::number(pid));
        }
        return names;
    }

    // Starts the service and waits until it indexes (it then has swept what the
    // killed ones left in /dev/shm); the service's pid, 0 on failure.
    qint64 StartAndWaitUntilIndexing(std::unique_ptr<QProcess>& service) {
        service = StartForeground();
        const QJsonArray drive{GetPathDevice(m_tree)};
        if (!sxtest::WaitUntil(
                [&] { return Result(QStringLiteral("IsIndexDrive"), drive) == true; }, 30000)) {
            return 0;
        }
        return LockPid();
    }

    void ExpectNoSegmentOfKilledServices() const {
        for (const qint64 pid : m_killed) {
            EXPECT_TRUE(SegmentsOf(pid).isEmpty())
                << "of killed service " << pid << ": " << SegmentsOf(pid).join(' ').toStdString();
        }
    }

    // The documents whose text (latest version) is not in the index.
    QStringList MissingDocuments(const QHash<QString, QString>& indexed) const {
        QStringList missing;
        for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
            if (!indexed.value(it.key()).contains(it.value())) {
                missing << it.key();
            }
        }
        return missing;
    }

    QHash<QString, QString> m_expected;  // document path -> a word its text holds
    QList<qint64> m_killed;
    int m_next[6] = {};
};

TEST_F(CrashLoopTest, KillsDuringIndexingLoseNothingAndLeaveNothingBehind) {
    const qint64 seed = SeedOfThisRun();
    std::cout << "SX_CRASH_LOOP_SEED=" << seed << std::endl;
    RecordProperty("seed", std::to_string(seed));
    QRandomGenerator random(quint32(seed & 0xffffffff));
    const QJsonObject tree{{QStringLiteral("qstrFolder"), m_tree}};

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        QElapsedTimer roundClock;
        roundClock.start();
        std::unique_ptr<QProcess> service;
        const qint64 pid = StartAndWaitUntilIndexing(service);
        ASSERT_NE(pid, 0);
        ASSERT_EQ(pid, service->processId());
        ExpectNoSegmentOfKilledServices();

        ASSERT_EQ(Result(QStringLiteral("SyncIndexByFolder"), tree), QJsonValue(true));
        // The random moment of the kill.
        const int killAfterMs = random.bounded(kLatestKillMs);
        QElapsedTimer clock;
        clock.start();
        sxtest::WaitUntil([&] { return clock.elapsed() >= killAfterMs; }, kLatestKillMs);
        const IndexStatBlock status = *CIndexStat().Block();
        const int helpers = TestProcesses().size() - 1;
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        std::cout << "round " << round << ": killed after " << killAfterMs << " ms, "
                  << status.nIndexed << " of " << status.nSubmitted << " indexed, " << helpers
                  << " helpers running, " << roundClock.elapsed() << " ms into the round"
                  << std::endl;
        ASSERT_TRUE(service->waitForFinished(10000));
        m_killed << pid;

        // An extractor at work finishes or ends at once; none stays behind.
        EXPECT_TRUE(WaitForNoServiceLeft(10000)) << LeftProcesses().join(' ').toStdString();
        const QString problems = IndexProblems();
        ASSERT_TRUE(problems.isEmpty()) << "killed after " << killAfterMs << " ms\n"
                                        << problems.toStdString();
        ChangeCorpus(round);
    }

    std::unique_ptr<QProcess> service;
    ASSERT_NE(StartAndWaitUntilIndexing(service), 0);
    ExpectNoSegmentOfKilledServices();
    ASSERT_TRUE(SyncFolderAndWait(m_tree, kFinalWaitMs)) << LastServiceState(*service);
    QStringList missing;
    // What is indexed is in the index after the next commit.
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            missing = MissingDocuments(IndexedTexts());
            return missing.isEmpty();
        },
        kFinalWaitMs))
        << missing.size() << " of " << m_expected.size() << " missing, e.g. "
        << missing.mid(0, 5).join(' ').toStdString();
    service->kill();
    service->waitForFinished();
    EXPECT_EQ(IndexProblems(), QString());
}
