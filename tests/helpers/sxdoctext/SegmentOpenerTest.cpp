// The opening side of the segment wrapper, as the helper programs use it: a
// segment made by another party is found with or without a leading "/", mapped
// whole and never removed; empty or foreign segments are refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shm/ShareMemMgr.h"

namespace {

bool SegmentExists(const std::string& name) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// A raw segment of size bytes, removed when the test ends.
class CRawSegment {
public:
    CRawSegment(const std::string& name, size_t size) : m_name(name) {
        ::shm_unlink(("/" + name).c_str());
        m_fd = ::shm_open(("/" + name).c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::ftruncate(m_fd, off_t(size)), 0);
    }
    ~CRawSegment() {
        ::close(m_fd);
        ::shm_unlink(("/" + m_name).c_str());
    }
    int Fd() const { return m_fd; }

private:
    std::string m_name;
    int m_fd = -1;
};

std::string TestSegmentName() {
    return "SXSMtest" + std::to_string(::getpid());
}

TEST(SegmentOpenerTest, NameWithAndWithoutSlashOpenTheSameSegment) {
    const std::string name = TestSegmentName();
    CRawSegment raw(name, 8192);
    CShareMemMgr plain;
    CShareMemMgr slashed;
    ASSERT_TRUE(plain.open(name.c_str()));
    ASSERT_TRUE(slashed.openByName(QString::fromStdString("/" + name)));
    EXPECT_EQ(plain.GetSize(), 8192u);
    std::memcpy(plain.GetAddress() + 100, "shared", 6);
    EXPECT_EQ(std::string(slashed.GetAddress() + 100, 6), "shared");
}

TEST(SegmentOpenerTest, EmptyOrMissingSegmentIsNotOpened) {
    const std::string name = TestSegmentName();
    {
        CRawSegment raw(name, 0);
        CShareMemMgr segment;
        EXPECT_FALSE(segment.open(name.c_str()));
        EXPECT_FALSE(segment.IsOpened());
        EXPECT_EQ(segment.GetAddress(), nullptr);
    }
    CShareMemMgr missing;
    EXPECT_FALSE(missing.open(name.c_str()));
    EXPECT_FALSE(SegmentExists(name));  // opening never creates
}

TEST(SegmentOpenerTest, SegmentOfAnotherUserIsRefused) {
    const std::string name = TestSegmentName();
    CRawSegment raw(name, 4096);
    // Root may give the segment away; anyone else cannot, and then the check is moot.
    if (::geteuid() != 0 || ::fchown(raw.Fd(), ::geteuid() + 1000, ::getegid()) != 0) {
        GTEST_SKIP() << "cannot make a segment owned by another user here";
    }
    CShareMemMgr segment;
    EXPECT_FALSE(segment.open(name.c_str()));
}

TEST(SegmentOpenerTest, SecondOpenReturnsTrueWithoutOpeningAgain) {
    const std::string name = TestSegmentName();
    CRawSegment raw(name, 4096);
    CShareMemMgr segment;
    ASSERT_TRUE(segment.open(name.c_str()));
    char* address = segment.GetAddress();
    EXPECT_TRUE(segment.open("SXSMnosuchname"));
    EXPECT_EQ(segment.GetAddress(), address);
    EXPECT_EQ(segment.GetName(), name);
}

TEST(SegmentOpenerTest, DestroyingAnOpenerLeavesTheSegment) {
    const std::string name = TestSegmentName();
    CRawSegment raw(name, 4096);
    {
        CShareMemMgr segment;
        ASSERT_TRUE(segment.open(name.c_str()));
    }
    EXPECT_TRUE(SegmentExists(name));
}

}  // namespace
