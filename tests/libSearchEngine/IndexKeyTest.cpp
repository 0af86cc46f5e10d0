// The per-installation index key: created once as an owner-only file of random
// bytes, read back unchanged, never replaced when unusable, and agreed on by
// processes that create it at the same moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "store/IndexKey.h"
#include "store/cipher/CipherVfs.h"

namespace {

int FileMode(const QString& path) {
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

}  // namespace

TEST(IndexKeyTest, FirstUseCreatesAnOwnerOnlyKeyThatStaysTheSame) {
    SX_RUN_IN_OWN_PROCESS();
    const QString path = GetConfigPath(kIndexKeyFileName);
    ASSERT_FALSE(QFileInfo::exists(path));
    const mode_t oldMask = ::umask(0);
    const QByteArray key = GetIndexKey();
    ::umask(oldMask);

    ASSERT_EQ(key.size(), kCipherKeySize);
    EXPECT_NE(key, QByteArray(kCipherKeySize, '\0'));
    EXPECT_EQ(FileMode(path), 0600);
    EXPECT_EQ(sxtest::ReadFile(path), key);
    EXPECT_EQ(GetIndexKey(), key);
    EXPECT_EQ(LoadOrCreateIndexKey(path), key);  // read from the file, not a cache
    // No temporary file is left beside it.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList({kIndexKeyFileName}));
}

TEST(IndexKeyTest, EachInstallationGetsItsOwnKey) {
    const QString folder = sxtest::MakeTempDir("installations");
    const QByteArray first = LoadOrCreateIndexKey(folder + "/a.key");
    const QByteArray second = LoadOrCreateIndexKey(folder + "/b.key");
    ASSERT_EQ(first.size(), kCipherKeySize);
    ASSERT_EQ(second.size(), kCipherKeySize);
    EXPECT_NE(first, second);
}

// A key file that cannot be the key gives no key and is left as it is: replacing it
// would silently lock every existing index out.
TEST(IndexKeyTest, UnusableKeyFileGivesNoKeyAndStaysUntouched) {
    const QString folder = sxtest::MakeTempDir("unusable");
    const QString target = folder + "/elsewhere";
    ASSERT_TRUE(sxtest::WriteFile(target, QByteArray(kCipherKeySize, 'k')));
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case kCases[] = {
        {"empty", [](const QString& p) { sxtest::WriteFile(p, QByteArray()); }},
        {"too short", [](const QString& p) { sxtest::WriteFile(p, QByteArray(31, 'x')); }},
        {"too long", [](const QString& p) { sxtest::WriteFile(p, QByteArray(33, 'x')); }},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }},
        {"a link", [&](const QString& p) { QFile::link(target, p); }},
    };
    for (const Case& c : kCases) {
        const QString path = folder + "/" + c.name;
        c.make(path);
        const QFileInfo before(path);
        EXPECT_TRUE(LoadOrCreateIndexKey(path).isEmpty()) << c.name;
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink()) << c.name;
        EXPECT_EQ(after.size(), before.size()) << c.name;
    }
    EXPECT_EQ(sxtest::ReadFile(target), QByteArray(kCipherKeySize, 'k'));
}

// Child: waits for the start signal, then reads or creates the key at SX_KEY_PATH and
// writes it (hexadecimal) to SX_KEY_OUT.
TEST(IndexKeyChild, CreateKey) {
    const QString path = qEnvironmentVariable("SX_KEY_PATH");
    if (path.isEmpty()) {
        GTEST_SKIP() << "run by IndexKeyTest.ProcessesStartingTogetherAgreeOnOneKey";
    }
    const QString go = qEnvironmentVariable("SX_KEY_GO");
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(go) && !deadline.hasExpired()) {
        QThread::usleep(100);  // spin: every child should start creating at once
    }
    ASSERT_TRUE(QFileInfo::exists(go));
    const QByteArray key = LoadOrCreateIndexKey(path);
    ASSERT_EQ(key.size(), kCipherKeySize);
    ASSERT_TRUE(sxtest::WriteFile(qEnvironmentVariable("SX_KEY_OUT"), key.toHex()));
}

TEST(IndexKeyTest, ProcessesStartingTogetherAgreeOnOneKey) {
    const QString folder = sxtest::MakeTempDir("race");
    const QString path = folder + "/index.key";
    const QString go = folder + "/go";
    constexpr int kChildren = 4;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kChildren; ++i) {
        QProcessEnvironment env;
        env.insert("SX_KEY_PATH", path);
        env.insert("SX_KEY_GO", go);
        env.insert("SX_KEY_OUT", folder + QString("/out%1").arg(i));
        children.push_back(sxtest::StartSelf("IndexKeyChild.CreateKey", env));
    }
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForStarted(10000));
    }
    ASSERT_TRUE(sxtest::WriteFile(go, "go"));
    for (auto& child : children) {
        EXPECT_TRUE(sxtest::FinishedWell(*child));
    }
    const QByteArray onDisk = sxtest::ReadFile(path).toHex();
    ASSERT_EQ(onDisk.size(), 2 * kCipherKeySize);
    for (int i = 0; i < kChildren; ++i) {
        EXPECT_EQ(sxtest::ReadFile(folder + QString("/out%1").arg(i)), onDisk) << i;
    }
    EXPECT_EQ(FileMode(path), 0600);
}
