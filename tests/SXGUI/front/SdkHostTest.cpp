// The HTTP programming interface end to end: a host program serves an index written
// by the index writer through CRpcServerSDK, and real curl processes call it, as
// other programs of the user would. Covers the wire form of the six methods (keys,
// defaults, clamps, echoes, errno), the server's head rules, the listening address,
// a taken port, concurrent clients, answers in any order and quitting with
// requests in flight.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include "IndexWriterFixture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "front/SdkRequest.h"
#include "store/Index.h"

namespace {

using sxtest::WaitUntil;

// An upper bound and not a delay: a wait ends as soon as its process or condition does.
constexpr int kWaitMs = 60000;
// The host is started with this folder as its refused one, so SyncIndex must report errno 1 for it
// although the folder is delivered.
constexpr const char kRefusedFolder[] = "/refused/folder";

// The name is relative to the volume folder and may hold a subfolder; the time is in seconds since
// 1970.
struct Doc {
    const char* name;
    const char* text;
    qint64 modifyTime;
};

// The expected counts below rest on these rows: apple is in four files (three txt, one md), banana
// in two, one of them under sub. The times run in another order than the names, so sorting by time
// and sorting by path give different lists.
const Doc kDocs[] = {
    {"alpha.txt", "apple banana cherry", 1700000000},
    {"beta.txt", "apple durian", 1600000000},
    {"gamma.md", "apple elderberry", 1650000000},
    {"future.txt", "apple zebra", 4102444800},  // 2100: past the 32-bit range
    {"sub/delta.txt", "banana fig", 1700000001},
};
// This is also the number of extra files in the index: file clientN.txt holds the single word
// kiwiN, which no other file has.
constexpr int kClients = 8;

// Port 0 lets the system choose. The server closes when the function returns, so the port is free
// again but not reserved; StartHost copes with another process taking it in between.
quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A curl process; Run waits for it, Start does not.
class Curl {
public:
    // The body goes to curl through its standard input. Closing the channel marks the end of it;
    // without that, a curl reading its data from "@-" would wait for more and send nothing.
    void Start(const QStringList& args, const QByteArray& body = QByteArray()) {
        m_process.start("curl", QStringList{"-sS", "--max-time", "60"} + args);
        m_process.write(body);
        m_process.closeWriteChannel();
    }
    // The state is checked first because waitForFinished returns false for a process that has
    // already ended. The result says that curl is over, not that its request succeeded.
    bool Wait() {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kWaitMs);
    }
    bool Running() const { return m_process.state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }
    // Reading empties the buffer, so a second call does not return the same bytes again; callers
    // keep the result, as ParseAnswer does in raw.
    QByteArray Output() { return m_process.readAllStandardOutput(); }

private:
    QProcess m_process;
};

// The fixed id is enough even for concurrent calls, because each curl process sends one request
// and reads the answer from its own connection.
QByteArray RequestBody(const QString& method, const QJsonObject& input) {
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "SXRpcServer.Searcher.V1." + method},
                              {"params", QJsonObject{{"input", input}}}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

// One method's answer: errno, the echo and the output.
struct Answer {
    // Stands for a reply without a numeric errno, so that a broken reply can pass neither for
    // success (0) nor for failure (1).
    int error = -1;
    QJsonObject input;
    QJsonObject output;
    QByteArray raw;
};

// A reply that is no JSON or lacks a level gives empty objects at each step, not a crash. The test
// then fails on its own expectation and can print raw, which also serves the checks on exact text.
Answer ParseAnswer(const QByteArray& raw) {
    Answer answer;
    answer.raw = raw;
    const QJsonObject result = QJsonDocument::fromJson(raw).object().value("result").toObject();
    answer.error = result.value("errno").toInt(-1);
    answer.input = result.value("data").toObject().value("input").toObject();
    answer.output = result.value("data").toObject().value("output").toObject();
    return answer;
}

class SdkHostTest : public sxtest::IndexWriterTest {
protected:
    // The order matters: the index must be complete and closed, and the log and hold paths set,
    // before the host starts, since they are passed on its command line.
    void SetUp() override {
        IndexWriterTest::SetUp();
        WriteIndex();
        m_syncLog = sxtest::MakeTempDir("sync") + "/log";
        m_holdFile = QFileInfo(m_syncLog).path() + "/release";
        // With the hold file in place the host lets sync calls through at once. A test that wants
        // them held removes the file first.
        ASSERT_TRUE(sxtest::WriteFile(m_holdFile, "go"));
        ASSERT_NO_FATAL_FAILURE(StartHost());
    }

    // The host is stopped before the base class cleans up, because it works on the fixture's index
    // and volume. The pointer is null when SetUp failed before a host was launched.
    void TearDown() override {
        if (m_host && m_host->state() != QProcess::NotRunning) {
            m_host->kill();
            m_host->waitForFinished(kWaitMs);
        }
        IndexWriterTest::TearDown();
    }

    void WriteIndex() {
        CIndex& index = MakeIndex();
        ASSERT_TRUE(index.Open());
        std::vector<Doc> docs(std::begin(kDocs), std::end(kDocs));
        for (int i = 0; i < kClients; ++i) {
            m_clientNames << QString("client%1.txt").arg(i);
            m_clientWords << QString("kiwi%1").arg(i);
        }
        for (const Doc& doc : docs) {
            const auto file = MakeDoc(doc.name, doc.text, doc.modifyTime);
            // Stored unsigned, so that QString::number gives the same decimal text the interface
            // uses for a file id.
            m_ids.insert(doc.name, static_cast<quint64>(file->GetFileId()));
            ASSERT_TRUE(index.AddFile(file, true)) << doc.name;
        }
        for (int i = 0; i < kClients; ++i) {
            ASSERT_TRUE(
                index.AddFile(MakeDoc(m_clientNames[i], m_clientWords[i], 1700000000), true));
        }
        // The writer is given up here, before StartHost lets another process open the same index
        // folder.
        DestroyIndex();
    }

    // Starts a host on a free port (another one when a test elsewhere took it).
    void StartHost() {
        // An attempt ends with the start message or with the end of the process. Started is asked
        // again after the wait because the wait also succeeds for a host that gave up; that one is
        // replaced by a host on a new port.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreePort();
            m_host = LaunchHost(m_port);
            if (WaitUntil([this] { return Started() || m_host->state() == QProcess::NotRunning; },
                          kWaitMs) &&
                Started()) {
                return;
            }
            m_host->waitForFinished(kWaitMs);
        }
        FAIL() << "the host did not start: " << m_hostOutput.toStdString();
    }

    std::unique_ptr<QProcess> LaunchHost(quint16 port) {
        auto host = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The port is set in the child's environment alone, so the test program's own environment
        // stays as it was and a second host can be launched on a port of the caller's choice.
        environment.insert("SX_RPC_HTTP_PORT", QString::number(port));
        host->setProcessEnvironment(environment);
        // Standard error joins standard output, so a message is found whichever of the two the
        // host writes it to.
        host->setProcessChannelMode(QProcess::MergedChannels);
        host->start(SX_SDK_HOST,
                    {"--volume", m_volume, "--index", m_indexDir, "--sync-log", m_syncLog,
                     "--sync-refuse", kRefusedFolder, "--sync-hold", m_holdFile});
        return host;
    }

    // The output is gathered over the calls because readAll drains the pipe and the line may
    // arrive in pieces. The port in the text ties the line to the current attempt, as output of
    // earlier attempts stays in the buffer.
    bool Started() {
        m_hostOutput += m_host->readAll();
        return m_hostOutput.contains(
            QString("Started JsonRPC SDK service at 127.0.0.1:%1.").arg(m_port).toUtf8());
    }

    QString Url() const { return QString("http://127.0.0.1:%1/").arg(m_port); }

    QStringList JsonArgs() const {
        // --data-binary sends the input byte for byte, while -d would drop line breaks from data
        // read this way.
        return {"-H", "Content-Type: application/json", "--data-binary", "@-", Url()};
    }

    // Returns while the call is still in flight, so several calls can overlap. The caller must
    // keep curl alive until the answer is read.
    void StartCall(Curl& curl, const QString& method, const QJsonObject& input) {
        curl.Start(JsonArgs(), RequestBody(method, input));
    }

    Answer Call(const QString& method, const QJsonObject& input) {
        Curl curl;
        StartCall(curl, method, input);
        EXPECT_TRUE(curl.Wait());
        return ParseAnswer(curl.Output());
    }

    // The HTTP status of a request with extra curl arguments (headers, body).
    int Status(const QStringList& extra, const QByteArray& body) {
        Curl curl;
        // The reply's body is thrown away, so standard output holds the status alone. When no HTTP
        // reply came, curl prints 000, which becomes 0 and matches no expected status.
        curl.Start(
            QStringList{"-o", "/dev/null", "-w", "%{http_code}"} + extra + QStringList{Url()},
            body);
        EXPECT_TRUE(curl.Wait());
        return curl.Output().toInt();
    }

    // The folders the stand-in index service received, and the calls it holds.
    QStringList SyncLog() const { return LogLines().filter(QRegularExpression("^(?!held )")); }
    int Held() const { return LogLines().filter(QRegularExpression("^held ")).size(); }
    // The file is read anew on each call, so a wait can watch it grow. A line is either a folder
    // that arrived or starts with "held "; SyncLog and Held pick one sort each.
    QStringList LogLines() const {
        return QString::fromUtf8(sxtest::ReadFile(m_syncLog)).split('\n', Qt::SkipEmptyParts);
    }

    // File ids by the name used in kDocs, which is the path relative to the volume.
    QHash<QString, quint64> m_ids;
    QStringList m_clientNames;
    QStringList m_clientWords;
    QString m_syncLog;
    QString m_holdFile;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_host;
    QByteArray m_hostOutput;
};

TEST_F(SdkHostTest, SearchCountsUnderTheFolderAndEchoesWhatItUsed) {
    struct Case {
        QJsonObject input;
        int error;
        int count;
    };
    const QString volume = m_volume;
    // Under sub just delta.txt counts for banana, although alpha.txt has the word too. "*.TXT;md"
    // shows that the star form and capitals are accepted: three txt and one md make 4. Both date
    // bounds are inclusive: gamma.md lies on the lower, alpha.txt on the upper, beta.txt is before
    // and future.txt after them, which leaves 2.
    const Case cases[] = {
        {{{"pattern", "apple"}, {"filterDir", volume}}, 0, 4},
        {{{"pattern", "banana"}, {"filterDir", volume + "/sub"}}, 0, 1},
        {{{"pattern", "apple"}, {"filterDir", volume}, {"filterExt", "md"}}, 0, 1},
        {{{"pattern", "apple"}, {"filterDir", volume}, {"filterExt", "*.TXT;md"}}, 0, 4},
        // A folder that does not exist: its parent's volume decides.
        {{{"pattern", "apple"}, {"filterDir", volume + "/missing/deeper"}}, 0, 0},
        {{{"pattern", "apple"}, {"filterDir", "relative/folder"}}, 1, 0},
        {{{"pattern", "apple"},
          {"filterDir", volume},
          {"lastModifyBegin", 1650000000},
          {"lastModifyEnd", 1700000000}},
         0,
         2},
    };
    for (const Case& c : cases) {
        const Answer answer = Call("Search", c.input);
        EXPECT_EQ(answer.error, c.error) << answer.raw.toStdString();
        // The default of -1 keeps an absent count apart from a count of 0.
        EXPECT_EQ(answer.output.value("count").toInt(-1), c.count) << answer.raw.toStdString();
        // The folder is echoed as it was given, also when it is relative or does not exist.
        EXPECT_EQ(answer.input.value("filterDir"), c.input.value("filterDir"));
    }

    const Answer defaults = Call("Search", {{"pattern", "apple"}, {"filterDir", volume}});
    EXPECT_EQ(defaults.input.value("pattern").toString(), "apple");
    EXPECT_EQ(defaults.input.value("filterExt").toString(), "*");
    EXPECT_EQ(defaults.input.value("lastModifyBegin").toDouble(-1), 0);
    EXPECT_EQ(static_cast<qint64>(defaults.input.value("lastModifyEnd").toDouble()),
              kSdkNoUpperDate);
    // The raw text is checked as well because parsing would hide a number written with an exponent
    // or rounded digits.
    EXPECT_TRUE(defaults.raw.contains("\"lastModifyEnd\":9007199254740991"))
        << defaults.raw.toStdString();
}

TEST_F(SdkHostTest, AnEmptyFilterDirStandsForTheWholeTree) {
    const Answer answer = Call("Search", {{"pattern", "apple"}});
    EXPECT_EQ(answer.input.value("filterDir").toString(), "/");
    // "/" is served by the index of the root's volume, which holds the test's
    // volume folder only when both are one device.
    const bool sameDevice = GetPathDevice("/") == GetPathDevice(m_volume);
    EXPECT_EQ(answer.error, sameDevice ? 0 : 1) << answer.raw.toStdString();
    EXPECT_EQ(answer.output.value("count").toInt(-1), sameDevice ? 4 : 0);
}

TEST_F(SdkHostTest, DatesAreSixtyFourBit) {
    // The bound is given as text and must come back as a number. Cut to a signed 32-bit value,
    // 4000000000 would be -294967296, and the four apple files would match; kept whole, it leaves
    // future.txt alone.
    const Answer after2038 =
        Call("Search",
             {{"pattern", "apple"}, {"filterDir", m_volume}, {"lastModifyBegin", "4000000000"}});
    EXPECT_EQ(after2038.error, 0);
    EXPECT_EQ(after2038.output.value("count").toInt(-1), 1) << after2038.raw.toStdString();
    EXPECT_EQ(static_cast<qint64>(after2038.input.value("lastModifyBegin").toDouble()), 4000000000);

    const Answer page = Call("GetResult", {{"pattern", "zebra"}, {"filterDir", m_volume}});
    ASSERT_EQ(page.output.value("count").toInt(-1), 1) << page.raw.toStdString();
    const QJsonArray row = page.output.value("files").toArray().first().toArray();
    EXPECT_EQ(row.at(1).toString(), "4102444800");
}

TEST_F(SdkHostTest, GetResultClampsItsPageAndEchoesTheValuesUsed) {
    struct Case {
        QJsonValue limit;
        QJsonValue offset;
        int usedLimit;
        int usedOffset;
        int rows;
    };
    // A limit outside 1 to 300 becomes 300 and not the nearest bound, so 0 and -1 give 300 too. A
    // negative offset becomes 0. With four matches, offset 3 and limit 2 leave one row, and offset
    // 2 leaves two. Numbers given as text are accepted.
    const Case cases[] = {
        {0, 0, 300, 0, 4}, {-1, 0, 300, 0, 4},  {301, 0, 300, 0, 4},
        {1, 0, 1, 0, 1},   {300, 0, 300, 0, 4}, {"300", 0, 300, 0, 4},
        {2, -5, 2, 0, 2},  {2, 3, 2, 3, 1},     {QJsonValue(), "2", 300, 2, 2},
    };
    for (const Case& c : cases) {
        QJsonObject input{{"pattern", "apple"}, {"filterDir", m_volume}, {"order", 7}};
        // A null limit in the table means that the key is left out of the request, which tests the
        // default.
        if (!c.limit.isNull()) {
            input.insert("limit", c.limit);
        }
        input.insert("offset", c.offset);
        const Answer answer = Call("GetResult", input);
        const QString context = QString::fromUtf8(answer.raw);
        EXPECT_EQ(answer.error, 0) << context.toStdString();
        EXPECT_EQ(answer.input.value("limit").toInt(), c.usedLimit) << context.toStdString();
        EXPECT_EQ(answer.input.value("offset").toInt(), c.usedOffset) << context.toStdString();
        EXPECT_EQ(answer.input.value("order").toInt(), 7);
        EXPECT_EQ(answer.output.value("count").toInt(-1), c.rows) << context.toStdString();
        EXPECT_EQ(answer.output.value("files").toArray().size(), c.rows);
    }
}

TEST_F(SdkHostTest, GetResultRowsFollowTheFieldListAndTheOrder) {
    // The columns are read by position below, so this order is part of the interface: 0 fid, 1
    // lastModify, 2 size, 3 file.
    const QJsonArray fields{"fid", "lastModify", "size", "file"};
    // Order 1 sorts by time, oldest first: beta.txt (1600000000), alpha.txt (1700000000),
    // future.txt (4102444800). The txt filter keeps gamma.md out.
    const Answer byTime =
        Call("GetResult",
             {{"pattern", "apple"}, {"filterDir", m_volume}, {"filterExt", "txt"}, {"order", 1}});
    EXPECT_EQ(byTime.output.value("field").toArray(), fields);
    QStringList paths;
    for (const QJsonValue& value : byTime.output.value("files").toArray()) {
        const QJsonArray row = value.toArray();
        ASSERT_EQ(row.size(), 4);
        // The row holds an absolute path; the relative one is the key of m_ids.
        const QString name = QDir(m_volume).relativeFilePath(row.at(3).toString());
        paths << name;
        EXPECT_EQ(row.at(0).toString(), QString::number(m_ids.value(name))) << name.toStdString();
        EXPECT_EQ(row.at(2).toString(), QString::number(QFileInfo(row.at(3).toString()).size()));
    }
    EXPECT_EQ(paths, QStringList({"beta.txt", "alpha.txt", "future.txt"}));

    // Order 4 sorts by path from the end of the alphabet, so the expected list is the four names
    // reversed.
    const Answer byPathDown =
        Call("GetResult", {{"pattern", "apple"}, {"filterDir", m_volume}, {"order", 4}});
    QStringList names;
    for (const QJsonValue& value : byPathDown.output.value("files").toArray()) {
        names << QFileInfo(value.toArray().at(3).toString()).fileName();
    }
    EXPECT_EQ(names, QStringList({"gamma.md", "future.txt", "beta.txt", "alpha.txt"}));

    // A failed call still carries the field list, a zero count and an empty list of files, so a
    // caller can read it like a page without matches.
    const Answer none = Call("GetResult", {{"pattern", "apple"}, {"filterDir", "nowhere"}});
    EXPECT_EQ(none.error, 1);
    EXPECT_EQ(none.output.value("field").toArray(), fields);
    EXPECT_EQ(none.output.value("count").toInt(-1), 0);
    EXPECT_TRUE(none.output.value("files").toArray().isEmpty());
}

TEST_F(SdkHostTest, FileIdsTravelExactlyAsText) {
    const quint64 id = m_ids.value("alpha.txt");
    // Above 2^53 a double skips integers: 9007199254740993 would become 9007199254740992. With a
    // smaller id the test would pass even if ids travelled as numbers.
    ASSERT_GT(id, quint64(1) << 53) << "the fixture's id must not fit a double";
    const QString idText = QString::number(id);

    const Answer fragment = Call("GetFragment", {{"fid", idText}, {"pattern", "banana"}});
    EXPECT_EQ(fragment.error, 0) << fragment.raw.toStdString();
    EXPECT_EQ(fragment.input.value("fid").toString(), idText);
    EXPECT_TRUE(fragment.output.value("text").toString().contains("banana"))
        << fragment.raw.toStdString();

    // Without a limit one fragment is returned. The text is an array here even for one fragment,
    // while GetFragment gives a plain string.
    const Answer all = Call("GetFragmentAll", {{"fid", idText}, {"pattern", "apple"}});
    EXPECT_EQ(all.error, 0) << all.raw.toStdString();
    EXPECT_EQ(all.input.value("fid").toString(), idText);
    EXPECT_EQ(all.input.value("limit").toInt(), 1);
    EXPECT_EQ(all.output.value("count").toInt(-1), 1) << all.raw.toStdString();
    EXPECT_EQ(all.output.value("text").toArray().size(), 1);

    // A JSON number is echoed as text too; no index knows this id.
    const Answer unknown =
        Call("GetFragmentAll", {{"fid", 12345}, {"pattern", "apple"}, {"limit", -3}});
    EXPECT_EQ(unknown.error, 1);
    EXPECT_EQ(unknown.input.value("fid").toString(), "12345");
    EXPECT_EQ(unknown.input.value("limit").toInt(), 1);
    EXPECT_EQ(unknown.output.value("count").toInt(-1), 0);
    EXPECT_TRUE(unknown.output.value("text").toArray().isEmpty());

    // This is the largest unsigned 64-bit number, which a signed conversion could not hold; the
    // echo must still be exact.
    const Answer missing = Call("GetFragment", {{"fid", "18446744073709551615"}, {"pattern", "x"}});
    EXPECT_EQ(missing.error, 1);
    EXPECT_EQ(missing.input.value("fid").toString(), "18446744073709551615");
    // The "?" default tells an empty text from an absent one.
    EXPECT_EQ(missing.output.value("text").toString("?"), "");
}

TEST_F(SdkHostTest, SyncIndexSendsOnlyAbsoluteFoldersAndReportsDelivery) {
    struct Case {
        QJsonObject input;
        QString folder;
        int error;
        // Whether the folder must show up in the log, which is separate from errno: the refused
        // folder arrives and still gives 1, while a folder that does not exist arrives and gives
        // 0.
        bool sent;
    };
    const Case cases[] = {
        {{}, "", 1, false},
        {{{"folder", ""}}, "", 1, false},
        {{{"folder", "relative/dir"}}, "relative/dir", 1, false},
        {{{"folder", "/does/not/exist"}}, "/does/not/exist", 0, true},
        {{{"folder", kRefusedFolder}}, kRefusedFolder, 1, true},
    };
    // The whole log is compared at the end, so a folder that should have been held back, a
    // repeated one or a changed order fails the test too.
    QStringList expectedLog;
    for (const Case& c : cases) {
        const Answer answer = Call("SyncIndex", c.input);
        EXPECT_EQ(answer.error, c.error) << answer.raw.toStdString();
        EXPECT_EQ(answer.input, QJsonObject({{"folder", c.folder}}));
        EXPECT_TRUE(answer.output.isEmpty());
        // The parsed check above would also pass for a null or absent output, so the text must
        // show the empty object.
        EXPECT_TRUE(answer.raw.contains("\"output\":{}")) << answer.raw.toStdString();
        if (c.sent) {
            expectedLog << c.folder;
        }
    }
    EXPECT_EQ(SyncLog(), expectedLog);
}

TEST_F(SdkHostTest, OcrOpensOnlyRegularFilesWithAnExactImageSuffix) {
    const QString dir = sxtest::MakeTempDir("ocr");
    ASSERT_TRUE(sxtest::WriteFile(dir + "/notes.txt", "plain text"));
    ASSERT_TRUE(sxtest::WriteFile(dir + "/scan.xbmp", "not an image"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/pipe.png").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir + "/notes.txt", dir + "/link.png"));
    struct Case {
        QString file;
        bool wholeEcho;  // the name is not of an image type
    };
    // The calls all fail with an empty text, so the echo is what tells the cases apart: a name
    // without an image suffix brings back the whole input, an image name just the file key.
    // scan.xbmp merely ends in the letters of an image suffix and does not count as one.
    const Case cases[] = {
        {dir + "/notes.txt", true},
        {dir + "/scan.xbmp", true},
        {dir + "/noext", true},
        {dir + "/missing.png", false},
        {dir + "/missing.PNG", false},  // the case of the suffix is ignored {dir + "/pipe.png",
                                        // false},  // opening it would block: never opened
        {dir + "/link.png", false},     // its target's suffix decides
        {"/dev/null.png", false},
    };
    for (const Case& c : cases) {
        // The extra key is there to make a whole echo visible; without it both kinds of echo would
        // look the same.
        const QJsonObject input{{"file", c.file}, {"extra", 7}};
        const Answer answer = Call("OCR", input);
        EXPECT_EQ(answer.error, 1) << answer.raw.toStdString();
        EXPECT_EQ(answer.input, c.wholeEcho ? input : QJsonObject({{"file", c.file}}))
            << answer.raw.toStdString();
        EXPECT_EQ(answer.output, QJsonObject({{"text", ""}}));
    }
}

TEST_F(SdkHostTest, TheHeadRulesOfTheServerHold) {
    // The body is a valid search, so in the table below the status depends on the headers alone.
    const QByteArray body = RequestBody("Search", {{"pattern", "apple"}, {"filterDir", m_volume}});
    const QString port = QString::number(m_port);
    const QString json = "Content-Type: application/json";
    struct Case {
        QStringList headers;
        int status;
    };
    // A Host must name this machine and the server's own port, while an Origin on localhost may
    // have another port. A foreign Host gives 400, a foreign Origin 403. The content type may
    // carry a charset, but its capitals matter.
    const Case cases[] = {
        {{"-H", json}, 200},
        {{"-H", json, "-H", "Host: localhost:" + port}, 200},
        {{"-H", json, "-H", "Host: example.com:" + port}, 400},
        {{"-H", json, "-H", "Host: 127.0.0.1:1"}, 400},
        {{"-H", json, "-H", "Origin: http://evil.example"}, 403},
        {{"-H", json, "-H", "Origin: http://localhost:8000"}, 200},
        {{"-H", "Content-Type: text/plain"}, 400},
        {{"-H", "Content-Type: application/json; charset=utf-8"}, 200},
        {{"-H", "Content-Type: application/JSON"}, 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Status(c.headers + QStringList{"--data-binary", "@-"}, body), c.status)
            << c.headers.join(' ').toStdString();
    }
    const QString bigBody = QDir(sxtest::TestRoot()).filePath("big.json");
    // 1048577 bytes, one more than 1 MiB. The spaces are no JSON either, so the 413 shows that the
    // size is judged before the content.
    ASSERT_TRUE(sxtest::WriteFile(bigBody, QByteArray(1024 * 1024 + 1, ' ')));
    EXPECT_EQ(Status({"-H", json, "--data-binary", "@" + bigBody}, QByteArray()), 413);
    EXPECT_EQ(Status({"-H", json, "--data-binary", "@-"}, "{not json"), 400);

    // A plain socket is used because curl would not send such a malformed request line.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, m_port);
    ASSERT_TRUE(raw.waitForConnected(kWaitMs));
    raw.write("GARBAGE / NOPE\r\n\r\n");
    QByteArray reply;
    // The reply may come in pieces, so it is gathered until its first line is complete. A closed
    // connection ends the wait as well, which keeps a silent server from using up the time.
    WaitUntil([&] {
        reply += raw.readAll();
        return reply.contains("\r\n") || raw.state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 400")) << reply.toStdString();
}

// The programming interface's help page shows one curl sample per method; each is
// sent as written (only the port is the test's) and must pass the head rules and
// get a JSON-RPC result.
TEST_F(SdkHostTest, TheHelpPageSamplesPassTheHeadRules) {
    const QString page = QString::fromUtf8(sxtest::ReadFile(SX_API_PAGE));
    static const QRegularExpression pre("<pre>(.*?)</pre>",
                                        QRegularExpression::DotMatchesEverythingOption);
    // The groups are the address, the header and the body. The anchors make a block hold exactly
    // one command, so a block of another form fails the match below. The page's text is used as it
    // stands, without decoding HTML entities.
    static const QRegularExpression sample("^curl -s (\\S+) -H '([^']*)' -d '([^']*)'$",
                                           QRegularExpression::DotMatchesEverythingOption);
    QStringList methods;
    for (auto blocks = pre.globalMatch(page); blocks.hasNext();) {
        const QRegularExpressionMatch parts = sample.match(blocks.next().captured(1));
        ASSERT_TRUE(parts.hasMatch()) << parts.captured(0).toStdString();
        EXPECT_EQ(parts.captured(1), "http://127.0.0.1:9920");
        const QJsonObject request = QJsonDocument::fromJson(parts.captured(3).toUtf8()).object();
        const QString method = request.value("method").toString();
        methods << method.section('.', -1);
        EXPECT_EQ(request.value("jsonrpc").toString(), "2.0");
        EXPECT_TRUE(request.value("params").toObject().value("input").isObject())
            << method.toStdString();
        Curl curl;
        curl.Start(
            {"-w", "\n%{http_code}", "-H", parts.captured(2), "-d", parts.captured(3), Url()});
        ASSERT_TRUE(curl.Wait());
        const QByteArray output = curl.Output();
        // The -w option puts the status on a line of its own after the body, so the last line
        // break separates the two even when the body has line breaks.
        const int cut = output.lastIndexOf('\n');
        EXPECT_EQ(output.mid(cut + 1), "200") << method.toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(output.left(cut)).object();
        EXPECT_TRUE(answer.value("result").toObject().contains("errno")) << output.toStdString();
    }
    // This fixes the samples' number and order. It also fails for a page without a matching block,
    // where the loop would check nothing.
    EXPECT_EQ(methods, QStringList({"Search", "GetResult", "GetFragment", "GetFragmentAll",
                                    "SyncIndex", "OCR"}));
}

TEST_F(SdkHostTest, ListensOnLoopbackOnly) {
    QProcess ss;
    // Listening TCP sockets, numeric and without a header line; the fourth column is the local
    // address with its port.
    ss.start("ss", {"-ltnH"});
    ASSERT_TRUE(ss.waitForFinished(kWaitMs));
    QStringList addresses;
    for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split('\n')) {
        const QStringList columns = line.simplified().split(' ');
        // The column count skips the empty last line. The colon keeps a longer port number with
        // the same ending from matching.
        if (columns.size() >= 4 && columns[3].endsWith(QString(":%1").arg(m_port))) {
            addresses << columns[3];
        }
    }
    EXPECT_EQ(addresses, QStringList({QString("127.0.0.1:%1").arg(m_port)}));
}

TEST_F(SdkHostTest, ATakenPortIsLoggedAndTheStartFails) {
    // The fixture's host already holds this port, so the second one must give up by itself and not
    // wait for the port to become free.
    std::unique_ptr<QProcess> second = LaunchHost(m_port);
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitCode(), 4);
    EXPECT_TRUE(second->readAll().contains("Could not start Json RPC service, "));
}

TEST_F(SdkHostTest, EightClientsAtOnceGetTheirOwnAnswers) {
    // The processes are held by pointer because a QProcess can be neither copied nor moved, which
    // a growing vector would need.
    std::vector<std::unique_ptr<Curl>> counts;
    std::vector<std::unique_ptr<Curl>> pages;
    for (int i = 0; i < kClients; ++i) {
        counts.push_back(std::make_unique<Curl>());
        pages.push_back(std::make_unique<Curl>());
        const QJsonObject input{{"pattern", m_clientWords[i]}, {"filterDir", m_volume}};
        StartCall(*counts.back(), "Search", input);
        StartCall(*pages.back(), "GetResult", input);
    }
    for (int i = 0; i < kClients; ++i) {
        ASSERT_TRUE(counts[i]->Wait());
        ASSERT_TRUE(pages[i]->Wait());
        const Answer count = ParseAnswer(counts[i]->Output());
        const Answer page = ParseAnswer(pages[i]->Output());
        // The words are unique to a client, so an answer given to the wrong client shows in the
        // echo, in the count or in the file name: kiwi3 must lead to client3.txt.
        EXPECT_EQ(count.input.value("pattern").toString(), m_clientWords[i]);
        EXPECT_EQ(count.output.value("count").toInt(-1), 1) << count.raw.toStdString();
        ASSERT_EQ(page.output.value("count").toInt(-1), 1) << page.raw.toStdString();
        const QString path =
            page.output.value("files").toArray().first().toArray().at(3).toString();
        EXPECT_EQ(QFileInfo(path).fileName(), m_clientNames[i]);
    }
}

TEST_F(SdkHostTest, ASlowRequestHoldsUpNoOther) {
    ASSERT_TRUE(QFile::remove(m_holdFile));
    Curl slow;
    StartCall(slow, "SyncIndex", {{"folder", "/slow/folder"}});
    const Answer fast = Call("Search", {{"pattern", "apple"}, {"filterDir", m_volume}});
    EXPECT_EQ(fast.output.value("count").toInt(-1), 4);
    // This must be checked before the hold file is written again, as the slow call may end at once
    // from then on.
    EXPECT_TRUE(slow.Running()) << "the held request was answered before its release";
    ASSERT_TRUE(sxtest::WriteFile(m_holdFile, "go"));
    ASSERT_TRUE(slow.Wait());
    EXPECT_EQ(ParseAnswer(slow.Output()).error, 0);
    EXPECT_EQ(SyncLog(), QStringList({"/slow/folder"}));
}

TEST_F(SdkHostTest, QuittingWithRequestsInFlightEndsCleanly) {
    // The file is not put back in this test, so the host has to end while its sync calls are still
    // unreleased.
    ASSERT_TRUE(QFile::remove(m_holdFile));
    std::vector<std::unique_ptr<Curl>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Curl>());
        StartCall(*clients.back(), "SyncIndex", {{"folder", QString("/held/%1").arg(i)}});
        clients.push_back(std::make_unique<Curl>());
        StartCall(*clients.back(), "GetResult", {{"pattern", "apple"}, {"filterDir", m_volume}});
    }
    // The signal is sent once the eight sync calls are known to be held; sent earlier, it could
    // reach a host that has received none of them, and the test would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return Held() == kClients; })) << Held();
    ASSERT_EQ(::kill(static_cast<pid_t>(m_host->processId()), SIGTERM), 0);
    ASSERT_TRUE(m_host->waitForFinished(kWaitMs)) << "the host hangs on quitting";
    // NormalExit tells a host that ended by itself from one killed by the signal, for which an
    // exit code means nothing.
    EXPECT_EQ(m_host->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_host->exitCode(), 0);
    EXPECT_TRUE(m_host->readAll().contains("host ended"));
    // It is enough that each curl ends. Its exit code is not checked, because a connection dropped
    // by the quitting host is an acceptable end.
    for (const auto& client : clients) {
        EXPECT_TRUE(client->Wait()) << "a client was left hanging";
    }
}

}  // namespace
