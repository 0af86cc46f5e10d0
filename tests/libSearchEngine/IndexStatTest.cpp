// The index status block: its names, a new block's contents and mode, sharing
// between handles and between processes, and the private fallback for objects
// that must not be used (too short, foreign, a symbolic link).
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

#include "ChildProcess.h"
#include "StatBlockFixture.h"
#include "TestEnvironment.h"
#include "store/IndexRenewStatAuto.h"

namespace {

// Rebuilds the per-user suffix the block names must end in: the login name of the real user, or
// the decimal user id when the password database has no entry, so the tests also run under an
// account without a name.
QByteArray UserPart() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? QByteArray(entry->pw_name) : QByteArray::number(getuid());
}

// Uses lstat so that a link would be described itself, not what it points to. A failed call
// records an error but does not stop the test; the caller then gets a zero-filled result.
struct stat StatPath(const QByteArray& path) {
    struct stat info = {};
    EXPECT_EQ(::lstat(path.constData(), &info), 0) << path.constData();
    return info;
}

// An object of the given size made outside CIndexStat; returns its descriptor.
int MakeObject(const QByteArray& name, off_t size) {
    // O_EXCL makes the call fail when the name already exists, so a test cannot go on with a
    // leftover object of another size. The caller closes the descriptor; the name stays until it
    // is unlinked.
    const int fd = shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    return fd;
}

bool AllZero(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(IndexStatChild, DefaultNames) {
    if (!qEnvironmentVariableIsSet("SX_STAT_NAME_CHILD")) {
        GTEST_SKIP() << "run by IndexStatTest.NamesFollowTheUser";
    }
    // SX_INDEX_STAT_NAME is set but empty here: the override does not apply.
    ASSERT_EQ(CIndexStat::BlockName(IndexStatKindIndex), "SX_SMT_INDEX." + UserPart());
}

TEST_F(StatBlockTest, NamesFollowTheUser) {
    // The index kind's name is checked in the child process, where the override variable is set
    // but empty; the names of these two kinds can be checked here.
    EXPECT_EQ(CIndexStat::BlockName(IndexStatKindNdiHelper), "SX_SMT_NDIHELPER." + UserPart());
    EXPECT_EQ(CIndexStat::BlockName(7), "SX_SMT_CMN." + UserPart());
    EXPECT_EQ(CIndexStat::BlockSize(IndexStatKindIndex), 4096u);
    EXPECT_EQ(CIndexStat::BlockSize(IndexStatKindNdiHelper), 524288u);
    EXPECT_EQ(CIndexStat::BlockSize(7), 32768u);
    QProcessEnvironment env;
    env.insert("SX_STAT_NAME_CHILD", "1");
    env.insert("SX_INDEX_STAT_NAME", "");
    auto child = sxtest::StartSelf("IndexStatChild.DefaultNames", env);
    // The child's assertions run in another process, so a failure there reaches this test only
    // through the child's outcome.
    EXPECT_TRUE(sxtest::FinishedWell(*child));
}

TEST_F(StatBlockTest, NewBlockIsDoneAndPrivateToTheUser) {
    {
        CIndexStat stat;
        ASSERT_TRUE(stat.IsMapped());
        const IndexStatBlock* block = stat.Block();
        EXPECT_EQ(block->nState, IndexStatDone);
        EXPECT_EQ(block->nRenewState, IndexStatDone);
        EXPECT_EQ(block->nSubmitted, 0);
        EXPECT_EQ(block->nIndexed, 0);
        EXPECT_EQ(block->nRenewCount, 0);
        EXPECT_EQ(block->nPercent, 0);
        EXPECT_EQ(block->nRemain, 0);
        // The cast to a byte pointer makes 32 count bytes instead of whole blocks. Everything
        // behind the first 32 bytes, 4064 bytes in all, must be zero.
        EXPECT_TRUE(AllZero(reinterpret_cast<const char*>(block) + 32, 4096 - 32));
    }
    // Dropping the handle leaves the object: 4096 bytes, owner only.
    const struct stat info = StatPath(ShmPath());
    // The mask 07777 takes in the set-id and sticky bits, so these must be clear too. The owner is
    // compared with the effective user, because that is whom the system makes the owner of a new
    // object.
    EXPECT_EQ(info.st_size, 4096);
    EXPECT_EQ(info.st_mode & 07777, 0600);
    EXPECT_EQ(info.st_uid, geteuid());
}

TEST_F(StatBlockTest, HandlesShareTheBlockAndClearIt) {
    CIndexStat writer;
    CIndexStat reader;
    ASSERT_TRUE(writer.IsMapped());
    ASSERT_TRUE(reader.IsMapped());
    writer.Block()->nSubmitted = 12;
    // Does not fit in 32 bits (the unsigned limit is 4294967295), so a shortened field would show
    // in the reader.
    writer.Block()->nRemain = 5000000000LL;
    EXPECT_EQ(reader.Block()->nSubmitted, 12);
    EXPECT_EQ(reader.Block()->nRemain, 5000000000LL);

    // Clearing acts on the shared bytes, so the other handle sees it at once. The state becomes 0,
    // which is not the IndexStatDone of a new block.
    writer.Data(true);
    EXPECT_TRUE(AllZero(reader.Data(), 4096));
    // The next handle finds the last values written, not a new block.
    writer.Block()->nState = IndexStatWorking;
    // Initializing the block again on open would give IndexStatDone here. The temporary handle
    // lives until the comparison is over, so its block can still be read.
    EXPECT_EQ(CIndexStat().Block()->nState, IndexStatWorking);
}

TEST_F(StatBlockTest, ExistingBlockOfOursIsMadeOwnerOnly) {
    const int fd = MakeObject(m_name, 4096);
    // Widens the mode explicitly, because the mode given at creation is cut by the umask and might
    // not come out as 0644.
    ASSERT_EQ(fchmod(fd, 0644), 0);
    close(fd);
    CIndexStat stat;
    EXPECT_TRUE(stat.IsMapped());
    EXPECT_EQ(StatPath(ShmPath()).st_mode & 07777, 0600);
}

// Child: reads what the parent wrote and answers through the same block.
TEST_F(StatBlockTest, ChildAnswersThroughTheBlock) {
    if (!qEnvironmentVariableIsSet("SX_STAT_CHILD")) {
        GTEST_SKIP() << "run by StatBlockTest.SharedBetweenProcesses";
    }
    CIndexStat stat;
    ASSERT_TRUE(stat.IsMapped());
    ASSERT_EQ(stat.Block()->nSubmitted, 7);
    ASSERT_EQ(stat.Block()->nRemain, 1LL << 40);
    stat.Block()->nIndexed = 42;
    // Its constructor and destructor do the work: it goes out of scope at once, and the parent
    // then expects one counted renewal and a finished renew state.
    CIndexRenewStatAuto renew;
}

TEST_F(StatBlockTest, SharedBetweenProcesses) {
    CIndexStat stat;
    ASSERT_TRUE(stat.IsMapped());
    // Both values must be in the block before the child starts, since the child checks them first.
    // 1LL << 40 needs more than 32 bits.
    stat.Block()->nSubmitted = 7;
    stat.Block()->nRemain = 1LL << 40;
    QProcessEnvironment env;
    env.insert("SX_STAT_CHILD", "1");
    auto child = sxtest::StartSelf("StatBlockTest.ChildAnswersThroughTheBlock", env);
    ASSERT_TRUE(sxtest::FinishedWell(*child));
    // Seen through the mapping this handle has held all along.
    EXPECT_EQ(stat.Block()->nIndexed, 42);
    EXPECT_EQ(stat.Block()->nRenewCount, 1);
    EXPECT_EQ(stat.Block()->nRenewState, IndexStatDone);
}

TEST_F(StatBlockTest, ShortObjectIsNeverMapped) {
    // 0 bytes is what another process sees between a create and its sizing.
    for (const off_t size : {off_t(0), off_t(100), off_t(4095)}) {
        const int fd = MakeObject(m_name, size);
        {
            CIndexStat stat;
            EXPECT_FALSE(stat.IsMapped()) << size;
            // Every word of the private block is usable (a mapping would SIGBUS).
            EXPECT_TRUE(AllZero(stat.Data(), 4096)) << size;
            // Fills the whole private block, then tries again: Open must still refuse, because the
            // object has not grown.
            std::memset(stat.Data(), 0x5A, 4096);
            EXPECT_FALSE(stat.Open()) << size;
        }
        struct stat info = {};
        ASSERT_EQ(fstat(fd, &info), 0);
        // Refusing the object must not resize it either; another process may be about to do that.
        EXPECT_EQ(info.st_size, size);
        close(fd);
        // Frees the name for the next size; otherwise the exclusive create in MakeObject would
        // fail.
        shm_unlink(m_name.constData());
    }
}

TEST_F(StatBlockTest, ForeignObjectIsNotUsed) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving the object to another user needs root";
    }
    const int fd = MakeObject(m_name, 4096);
    // This mapping is made while the object is still ours and stays valid after the owner changes,
    // so the test can look into the object later.
    void* theirs = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(theirs, MAP_FAILED);
    auto* theirBlock = static_cast<IndexStatBlock*>(theirs);
    theirBlock->nState = 77;
    // Root can open the object whoever owns it, so the refusal must come from a check of the
    // owner, not from the file permissions.
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    {
        CIndexStat stat;
        EXPECT_FALSE(stat.IsMapped());
        // The private block starts zeroed: neither the 77 from the foreign object nor the
        // IndexStatDone of a new one.
        EXPECT_EQ(stat.Block()->nState, 0);
        stat.Block()->nState = IndexStatWorking;
    }
    EXPECT_EQ(theirBlock->nState, 77);
    EXPECT_EQ(StatPath(ShmPath()).st_uid, 65534u);
    munmap(theirs, 4096);
    close(fd);
}

TEST_F(StatBlockTest, SymbolicLinkIsNotFollowed) {
    const QString target = sxtest::MakeTempDir("link") + "/target";
    ASSERT_TRUE(sxtest::WriteFile(target, "untouched"));
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), ShmPath().constData()), 0);
    {
        CIndexStat stat;
        EXPECT_FALSE(stat.IsMapped());
        stat.Block()->nState = IndexStatWorking;
    }
    // The write above went to the private block; the file behind the link is neither overwritten
    // nor resized.
    EXPECT_EQ(sxtest::ReadFile(target), "untouched");
}

TEST(IndexStatRules, ManualUpdateNeedsAStoppedServiceOrNoRenew) {
    struct Case {
        bool serviceRunning;
        qint32 renewState;
        bool allowed;
    };
    // A stopped service allows the update whatever the renew state says. With a running service
    // only IndexStatDone does, so a zeroed block, as a handle has after clearing or with the
    // private fallback, counts as not finished.
    const Case kCases[] = {
        {false, IndexStatWorking, true},
        {false, IndexStatDone, true},
        {true, IndexStatDone, true},
        {true, IndexStatWorking, false},
        {true, 0, false},
    };
    for (const auto& c : kCases) {
        IndexStatBlock block = {};
        block.nRenewState = c.renewState;
        EXPECT_EQ(CanStartManualUpdate(c.serviceRunning, block), c.allowed)
            << c.serviceRunning << " " << c.renewState;
    }
}
