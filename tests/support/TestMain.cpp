// Entry point of every test program: makes a private data root below the build
// folder, points the XDG folders at it and gives it a status block and a settings
// lock of its own, before any code of ours caches a name.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/sem.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "settings/CrossProcessLock.h"

namespace sxtest {
void SetTestRoot(const QString& root);

// The application object of a test program. Programs that test widgets link the
// widget support objects, whose strong definition makes a QApplication instead.
__attribute__((weak)) std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc,
                                                                            char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}
}  // namespace sxtest

namespace {

std::string MakeRoot() {
    QDir().mkpath(SX_TEST_ROOT);
    std::string pattern = std::string(SX_TEST_ROOT) + "/t" + std::to_string(getpid()) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    // Canonical, as the paths the service resolves and stores are, also when the
    // clone lies below a link.
    char* canonical = realpath(pattern.c_str(), nullptr);
    if (canonical == nullptr) {
        std::abort();
    }
    const std::string root(canonical);
    free(canonical);
    return root;
}

void PointXdgAt(const std::string& root) {
    const char* kFolders[][2] = {
        {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"}, {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto& folder : kFolders) {
        const std::string path = root + folder[1];
        QDir().mkpath(QString::fromStdString(path));
        QFile::setPermissions(QString::fromStdString(path),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv(folder[0], path.c_str(), 1);
    }
}

// The index status block is shared per user: each test process gets a block of
// its own (children inherit the parent's), removed when the owner ends.
std::string OwnStatBlockName() {
    if (getenv("SX_INDEX_STAT_NAME") != nullptr) {
        return std::string();
    }
    const std::string name = "SX_SMT_INDEX.test" + std::to_string(getpid());
    setenv("SX_INDEX_STAT_NAME", name.c_str(), 1);
    return name;
}

// The settings lock is a semaphore per user: test processes (also other
// checkouts' on the same machine) would wait for one another's settings writes.
// Each test process gets a lock of its own (children inherit the parent's),
// removed when the owner ends.
std::string OwnSettingsLockKey() {
    if (getenv("SX_SETTINGS_LOCK_KEY") != nullptr) {
        return std::string();
    }
    const std::string key = "SX_SETLOCK.test" + std::to_string(getpid());
    setenv("SX_SETTINGS_LOCK_KEY", key.c_str(), 1);
    return key;
}

void RemoveSettingsLock(const std::string& key) {
    const int id = semget(CCrossProcessLock::SemaphoreKey(QString::fromStdString(key)), 0, 0);
    if (id >= 0) {
        semctl(id, 0, IPC_RMID);
    }
}

}  // namespace

// A test run alone in a copy of its program (RanInOwnProcess) asks for a status
// block and a settings lock of the copy's own; the copy's children inherit them.
void ForgetInheritedNamesWhenAsked() {
    if (getenv("SX_TEST_OWN_NAMES") != nullptr) {
        unsetenv("SX_TEST_OWN_NAMES");
        unsetenv("SX_INDEX_STAT_NAME");
        unsetenv("SX_SETTINGS_LOCK_KEY");
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    const std::string root = listing ? std::string() : MakeRoot();
    if (!listing) {
        PointXdgAt(root);
        sxtest::SetTestRoot(QString::fromStdString(root));
    }
    ForgetInheritedNamesWhenAsked();
    const std::string statBlock = listing ? std::string() : OwnStatBlockName();
    const std::string settingsLock = listing ? std::string() : OwnSettingsLockKey();
    const std::unique_ptr<QCoreApplication> app = sxtest::MakeTestApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!statBlock.empty()) {
        shm_unlink(("/" + statBlock).c_str());
    }
    if (!settingsLock.empty()) {
        RemoveSettingsLock(settingsLock);
    }
    if (!listing && result == 0) {
        QDir(QString::fromStdString(root)).removeRecursively();
    }
    return result;
}
