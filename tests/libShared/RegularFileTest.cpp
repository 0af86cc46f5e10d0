// Opening files for reading only when they are regular files, without ever
// blocking: a regular file is opened blocking-free and read whole; a FIFO
// without a writer (which a plain open() waits on for ever), a folder, a socket
// and a device are refused at once; a size bound is kept while reading.
#include "system/RegularFile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FifoTrap.h"
#include "TestEnvironment.h"

namespace {

// A listening socket file at path, bound through a short /proc name of its folder
// (the full path may pass the 108-byte limit).
CUniqueFd MakeSocketFile(const QString& folder, const char* name) {
    CUniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY));
    CUniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", dir.Get(), name);
    EXPECT_EQ(::bind(sock.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return sock;
}

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = sxtest::MakeTempDir("regular-file");
        m_file = m_dir + "/doc.txt";
        ASSERT_TRUE(sxtest::WriteFile(m_file, "some document text"));
        m_fifo = m_dir + "/pipe.txt";
        ASSERT_TRUE(sxtest::MakeFifo(m_fifo));
        m_socket = std::make_unique<CUniqueFd>(MakeSocketFile(m_dir, "socket.txt"));
    }

    QString m_dir;
    QString m_file;
    QString m_fifo;
    std::unique_ptr<CUniqueFd> m_socket;  // keeps the socket file bound
};

}  // namespace

TEST_F(RegularFileTest, ARegularFileIsOpenedForOrdinaryReads) {
    struct stat info {};
    const CUniqueFd fd = OpenRegularFile(m_file, &info);
    ASSERT_GE(fd.Get(), 0);
    EXPECT_EQ(info.st_size, 18);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(::fcntl(fd.Get(), F_GETFD) & FD_CLOEXEC, 0);

    QFile file;
    ASSERT_TRUE(OpenRegularFile(m_file, file));
    EXPECT_EQ(file.readAll(), "some document text");

    QByteArray bytes;
    EXPECT_TRUE(ReadRegularFile(m_file, bytes, 18));
    EXPECT_EQ(bytes, "some document text");
    std::string text;
    EXPECT_TRUE(ReadRegularFile(QFile::encodeName(m_file).constData(), text, 100));
    EXPECT_EQ(text, "some document text");
    std::vector<char> chars;
    EXPECT_TRUE(ReadRegularFile(QFile::encodeName(m_file).constData(), chars, 100));
    EXPECT_EQ(std::string(chars.begin(), chars.end()), "some document text");
}

TEST_F(RegularFileTest, AFileLargerThanTheBoundIsNotRead) {
    QByteArray bytes = "stale";
    EXPECT_FALSE(ReadRegularFile(m_file, bytes, 17));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(RegularFileTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    struct Case {
        const char* label;
        QString path;
        int error;
    };
    const Case kCases[] = {
        {"FIFO without a writer", m_fifo, kNotRegularFileErrno},
        {"folder", m_dir, kNotRegularFileErrno},
        {"socket", m_dir + "/socket.txt", ENXIO},
        {"character device", "/dev/zero", kNotRegularFileErrno},
        {"missing file", m_dir + "/missing.txt", ENOENT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        int error = 0;
        bool opened = true;
        QFile file;
        bool fileOpened = true;
        QByteArray bytes = "stale";
        bool read = true;
        ASSERT_TRUE(sxtest::ReturnsWithin(
            [&] {
                opened = OpenRegularFile(c.path).Get() >= 0;
                error = errno;
                fileOpened = OpenRegularFile(c.path, file);
                read = ReadRegularFile(c.path, bytes, 1 << 20);
            },
            {m_fifo}));
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(fileOpened);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(read);
        EXPECT_TRUE(bytes.isEmpty());
    }
}
