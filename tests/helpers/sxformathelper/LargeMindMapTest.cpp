// A mind map far larger than its text limit, generated here, read by the real
// sxformathelper: the map is read as a stream and the read ends at the limit, so
// the program's peak memory stays small however large the map is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

#include "FormatText.h"
#include "MmReader.h"
#include "TestEnvironment.h"
#include "shm/ShareMemMgr.h"

namespace {

// 64 MiB of nodes: about ten times the text limit.
constexpr qint64 kMapBytes = qint64(64) << 20;
// The program's own code and libraries take ~20 MB; the DOM of such a map took
// ~500 MB. Generous for a loaded machine, far below a whole parse.
constexpr qint64 kMaxPeakBytes = qint64(120) << 20;

QByteArray NodeLine(qint64 serial) {
    return "  <node TEXT=\"b" + QByteArray::number(serial) + "\"/>\n";
}

QString WriteLargeMap(const QString& name, qint64 bytes) {
    const QString path = sxtest::MakeTempDir(name) + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<map version=\"1.0.1\">\n<node TEXT=\"root\">\n");
    QByteArray block;
    qint64 written = 0;
    for (qint64 serial = 0; written + block.size() < bytes; ++serial) {
        block += NodeLine(serial);
        if (block.size() >= (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    file.write(block + "</node>\n</map>\n");
    return path;
}

struct MeasuredRun {
    bool finished = false;
    qint64 peakBytes = -1;
    QByteArray text;
};

// Runs the program on document with a segment of segmentSize bytes; its peak
// resident size comes from the kernel's accounting of that one child.
MeasuredRun RunMeasured(const QString& document, size_t segmentSize) {
    MeasuredRun run;
    CShareMemMgr segment;
    if (!segment.CreateUnique(segmentSize)) {
        ADD_FAILURE() << "cannot create a segment";
        return run;
    }
    std::memset(segment.GetAddress(), 0, 8);
    const QByteArray program = SX_FORMAT_PROGRAM;
    const QByteArray name = QByteArray::fromStdString(segment.GetName());
    const QByteArray path = document.toUtf8();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.constData(), program.constData(), name.constData(), path.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    run.finished =
        sxtest::WaitUntil([&] { return ::wait4(pid, &status, WNOHANG, &usage) == pid; }, 120000);
    if (!run.finished) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
        return run;
    }
    run.peakBytes = qint64(usage.ru_maxrss) * 1024;  // KiB on Linux
    int32_t count = 0;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    run.text = QByteArray(segment.GetAddress() + 4, qBound(0, count, int(segmentSize) - 4));
    return run;
}

TEST(LargeMindMapTest, TheProgramStopsAtTheTextLimitWithSmallMemory) {
    const QString map = WriteLargeMap(QStringLiteral("large.mm"), kMapBytes);
    const MeasuredRun run = RunMeasured(map, size_t(kTextLimit) + (1 << 20));
    ASSERT_TRUE(run.finished) << "sxformathelper did not finish";
    EXPECT_GT(run.peakBytes, 0);
    EXPECT_LT(run.peakBytes, kMaxPeakBytes);
    // All ASCII: the cut text fills the limit exactly, from the map's first node on.
    EXPECT_EQ(run.text.size(), kTextLimit);
    EXPECT_TRUE(run.text.startsWith("root\nb0\nb1\nb2\n"));
    EXPECT_TRUE(run.text.contains("\nb300000\n"));
}

// The reader called directly: a map just over the limit keeps its nodes in order up
// to the limit, and one just under it is read whole (its closing lines included).
TEST(LargeMindMapTest, TheTextIsCutAtTheLimitAndSmallerMapsAreWhole) {
    QByteArray map = "<map>\n";
    QByteArray expected;
    for (qint64 serial = 0; expected.size() < 4000; ++serial) {
        map += NodeLine(serial);
        expected += "b" + QByteArray::number(serial) + "\n";
    }
    map += "</map>\n";
    const QString path = sxtest::MakeTempDir(QStringLiteral("limit")) + "/limit.mm";
    ASSERT_TRUE(sxtest::WriteFile(path, map));
    QString whole;
    extractMm(whole, path, expected.size());
    EXPECT_EQ(whole.toUtf8(), expected);
    QString cut;
    extractMm(cut, path, 1000);
    EXPECT_EQ(cut.toUtf8(), expected.left(1000));
}

}  // namespace
