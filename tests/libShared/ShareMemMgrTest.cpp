// Shared-memory segments between a program and its helpers: unique owner-only
// creation, opening from the helper side, who removes what, and the start-up sweep
// of segments that crashed creators left behind.
#include "shm/ShareMemMgr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Exercises shared-memory segments from both ends, comparing what the class reports with the
// entries that really stand under /dev/shm. Tests let one object create a segment, let others open
// or try to take it, and then look at the entry by name once objects have gone out of scope.
// Segments made by hand belong to no object, so the tests that expect them to survive remove them
// explicitly.
QString ShmPath(const QString& name) {
    return "/dev/shm/" + name;
}

bool Exists(const QString& name) {
    struct stat info;
    return ::lstat(ShmPath(name).toUtf8().constData(), &info) == 0;
}

// A segment made by hand, as another program (or a crashed one) would leave it.
void MakeRawSegment(const QString& name, off_t size) {
    // shm_open takes the name with a leading slash, while the names passed around here have none.
    // O_EXCL makes a leftover of the same name fail here instead of being reused. A failed ASSERT
    // ends only this helper, not the calling test.
    const int fd = ::shm_open(("/" + name).toUtf8().constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0) << name.toStdString();
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The pid of a process that has ended (reused only after the pid space wraps).
pid_t DeadPid() {
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it copied from the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(ShareMemMgr, CreatesAUniqueOwnerOnlyZeroedSegmentAndRemovesIt) {
    QString name;
    {
        // The inner block destroys both segments before the last check, which needs the name kept
        // outside it.
        CShareMemMgr segment;
        ASSERT_TRUE(segment.CreateUnique(8192));
        name = QString::fromStdString(segment.GetName());
        EXPECT_TRUE(QRegularExpression("^SXSM\\d{15}$").match(name).hasMatch())
            << name.toStdString();
        // The 15 digits are a pid padded to seven and a counter of eight: pid 4321 stands as
        // "0004321", which toInt reads in base ten as 4321.
        EXPECT_EQ(name.mid(4, 7).toInt(), ::getpid());
        struct stat info;
        ASSERT_EQ(::stat(ShmPath(name).toUtf8().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 8192);
        ASSERT_EQ(segment.GetSize(), 8192u);
        char* bytes = segment.GetAddress();
        const auto allZero = [bytes] {
            return std::all_of(bytes, bytes + 8192, [](char c) { return c == 0; });
        };
        EXPECT_TRUE(allZero());
        // Created again while open: the same segment, zero-filled once more.
        std::memset(bytes, 'x', 8192);
        // The bytes were just overwritten with 'x', so finding zeros afterwards proves that this
        // call cleared them.
        ASSERT_TRUE(segment.Create(segment.GetName().c_str(), 8192, true));
        EXPECT_EQ(segment.GetAddress(), bytes);
        EXPECT_TRUE(allZero());
        CShareMemMgr second;
        ASSERT_TRUE(second.CreateUnique(4096));
        EXPECT_NE(second.GetName(), segment.GetName());
    }
    EXPECT_FALSE(Exists(name));
}

TEST(ShareMemMgr, CreateNeverTakesOverAnExistingName) {
    CShareMemMgr first;
    ASSERT_TRUE(first.CreateUnique(4096));
    // A marker byte: if the second object attached to the segment or cleared it, the check at the
    // end would no longer find the 'x'.
    first.GetAddress()[10] = 'x';
    CShareMemMgr second;
    EXPECT_FALSE(second.Create(first.GetName().c_str(), 4096, true));
    EXPECT_FALSE(second.IsOpened());
    EXPECT_TRUE(Exists(QString::fromStdString(first.GetName())));
    EXPECT_EQ(first.GetAddress()[10], 'x');
    EXPECT_FALSE(CShareMemMgr().Create("SXSMzero", 0, true));
    EXPECT_FALSE(Exists("SXSMzero"));
}

TEST(ShareMemMgr, ALeftoverSegmentUnderTheNextNameIsPassedOver) {
    const QString probe = CShareMemMgr::MakeUniqueName();
    // The counter starts after the four letters and the seven pid digits. If the probe ends in
    // "00000005", the next name ends in "00000006", and that one is occupied before CreateUnique
    // gets to it.
    const qint64 next = probe.mid(11).toLongLong() + 1;
    const QString taken = probe.left(11) + QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0'));
    MakeRawSegment(taken, 4096);
    CShareMemMgr segment;
    ASSERT_TRUE(segment.CreateUnique(4096));
    EXPECT_NE(QString::fromStdString(segment.GetName()), taken);
    EXPECT_TRUE(Exists(taken));  // not ours to remove
    RemoveSegment(taken.toUtf8().constData());
}

TEST(ShareMemMgr, OpenerSharesTheBytesAndLeavesTheSegment) {
    CShareMemMgr creator;
    ASSERT_TRUE(creator.CreateUnique(4096));
    const std::string name = creator.GetName();
    std::memcpy(creator.GetAddress() + 4, "hello", 5);
    for (const std::string& given : {name, "/" + name}) {
        CShareMemMgr opener;
        ASSERT_TRUE(opener.open(given.c_str())) << given;
        EXPECT_EQ(opener.GetSize(), 4096u);
        EXPECT_EQ(std::string(opener.GetAddress() + 4, 5), "hello");
        // The creator reads this 7 further down, which works only if both map the same memory and
        // the opener has no private copy.
        opener.GetAddress()[0] = 7;
        EXPECT_TRUE(opener.open("no-such-segment"));  // already open: nothing reopened
    }
    // Both openers have been destroyed by now, so closing an opened segment does not remove its
    // name.
    EXPECT_TRUE(Exists(QString::fromStdString(name)));
    EXPECT_EQ(creator.GetAddress()[0], 7);
    CShareMemMgr byName;
    EXPECT_TRUE(byName.openByName(QString::fromStdString(name)));
}

TEST(ShareMemMgr, OpenRefusesMissingEmptyAndForeignSegments) {
    CShareMemMgr missing;
    EXPECT_FALSE(missing.open("SXSMnothing-here"));
    EXPECT_FALSE(missing.IsOpened());
    const QString empty = QStringLiteral("SXSMtestempty%1").arg(::getpid());
    MakeRawSegment(empty, 0);
    CShareMemMgr opener;
    EXPECT_FALSE(opener.openByName(empty));
    EXPECT_EQ(opener.GetAddress(), nullptr);
    EXPECT_TRUE(Exists(empty));
    RemoveSegment(empty.toUtf8().constData());
    // Only the foreign-owner part needs root, so it comes last and the checks above run for every
    // user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a segment to another user needs root";
    }
    const QString foreign = QStringLiteral("SXSMtestforeign%1").arg(::getpid());
    MakeRawSegment(foreign, 4096);
    ASSERT_EQ(::chown(ShmPath(foreign).toUtf8().constData(), 4242, 4242), 0);
    // Root gets past the 0600 mode, so the refusal has to come from looking at the owner.
    EXPECT_FALSE(CShareMemMgr().openByName(foreign));
    RemoveSegment(foreign.toUtf8().constData());
}

TEST(ShareMemMgr, SweepRemovesOnlyOurSegmentsOfEndedCreators) {
    // Builds a name the way the class does: pid 4321 and counter 1 give "SXSM" "0004321"
    // "00000001".
    const auto schemeName = [](qint64 pid, int counter) {
        return QStringLiteral("SXSM%1%2")
            .arg(pid, 7, 10, QLatin1Char('0'))
            .arg(counter, 8, 10, QLatin1Char('0'));
    };
    const QString dead = schemeName(DeadPid(), 1);
    // The parent is certainly running. The very high counters here and in the next name keep them
    // clear of segments really in use.
    const QString alive = schemeName(::getppid(), 99999999);
    const QString ours = schemeName(::getpid(), 99999998);
    // The creator has ended here too, but the pid is unpadded and no counter follows, so only the
    // name's form spares it.
    const QString otherScheme = QStringLiteral("SXSM%1").arg(DeadPid());
    for (const QString& name : {dead, alive, ours, otherScheme}) {
        MakeRawSegment(name, 4096);
    }
    // Other crashed programs may have left segments on this machine, so the count can be above
    // one.
    EXPECT_GE(CShareMemMgr::RemoveStaleSegments(), 1);
    EXPECT_FALSE(Exists(dead));
    for (const QString& name : {alive, ours, otherScheme}) {
        EXPECT_TRUE(Exists(name)) << name.toStdString();
        RemoveSegment(name.toUtf8().constData());
    }
}

}  // namespace
