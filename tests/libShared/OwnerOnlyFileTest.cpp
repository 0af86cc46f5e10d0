// Owner-only file creation: the mode is 0600 whatever the umask, nothing already at
// the path (a file or a dangling link) is opened, and whole writes land complete.
#include "system/OwnerOnlyFile.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <string>

namespace {

int ModeOf(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// Sets the process umask for one test and puts the old one back.
class CUmask {
public:
    explicit CUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CUmask() { ::umask(m_old); }
    CUmask(const CUmask&) = delete;
    CUmask& operator=(const CUmask&) = delete;

private:
    mode_t m_old;
};

}  // namespace

TEST(OwnerOnlyFileTest, NewFileIsOwnerOnlyAndHoldsAllBytes) {
    const CUmask mask(0);  // would leave group and other bits if the mode were not forced
    const QString path = sxtest::MakeTempDir("owner-only") + "/file";
    const std::string bytes(100000, 'x');
    {
        const CUniqueFd fd = CreateOwnerOnlyFile(QFile::encodeName(path).constData());
        ASSERT_GE(fd.Get(), 0);
        EXPECT_TRUE(WriteAllBytes(fd.Get(), bytes.data(), bytes.size()));
    }
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(sxtest::ReadFile(path).size(), int(bytes.size()));
}

TEST(OwnerOnlyFileTest, AnythingAlreadyThereIsLeftAlone) {
    const QString folder = sxtest::MakeTempDir("owner-only-taken");
    const QString file = folder + "/file";
    ASSERT_TRUE(sxtest::WriteFile(file, "kept"));
    const QString link = folder + "/link";
    ASSERT_EQ(::symlink(QFile::encodeName(folder + "/target").constData(),
                        QFile::encodeName(link).constData()),
              0);
    for (const QString& path : {file, link}) {
        const CUniqueFd fd = CreateOwnerOnlyFile(QFile::encodeName(path).constData());
        const int error = errno;
        EXPECT_LT(fd.Get(), 0) << path.toStdString();
        EXPECT_EQ(error, EEXIST) << path.toStdString();
    }
    EXPECT_EQ(sxtest::ReadFile(file), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(folder + "/target"));
}

TEST(OwnerOnlyFileTest, WriteToABadDescriptorFails) {
    const char bytes[] = "abc";
    const bool written = WriteAllBytes(-1, bytes, sizeof(bytes));
    const int error = errno;
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EBADF);
}
