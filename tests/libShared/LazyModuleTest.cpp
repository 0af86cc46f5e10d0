// CLazyModule: a module beside the program is loaded on first use and its entries
// called; one in a listed subfolder is found in the order given; a missing module
// or entry gives null and says why; the working folder is never searched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "TestEnvironment.h"
#include "system/LazyModule.h"

namespace {

using ProbeAnswer = int();

TEST(LazyModuleTest, ModuleBesideTheProgramIsLoadedOnFirstUse) {
    CLazyModule module("libsxlazyprobe.so");
    ProbeAnswer* answer = module.Function<ProbeAnswer>("SxProbeAnswer");
    ASSERT_NE(answer, nullptr) << module.Error();
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(module.Error().empty());
    EXPECT_EQ(module.Function<ProbeAnswer>("SxProbeAnswer"), answer);
}

TEST(LazyModuleTest, ListedSubfoldersAreSearchedInOrder) {
    // Only lib/ holds this one.
    CLazyModule inLib("libsxlazyprobe_lib.so", {"", "lib/"});
    ProbeAnswer* answer = inLib.Function<ProbeAnswer>("SxProbeAnswer");
    ASSERT_NE(answer, nullptr) << inLib.Error();
    EXPECT_EQ(answer(), 42);
    CLazyModule besideOnly("libsxlazyprobe_lib.so");
    EXPECT_EQ(besideOnly.Symbol("SxProbeAnswer"), nullptr);
}

TEST(LazyModuleTest, MissingModuleOrEntryGivesNullAndSaysWhy) {
    CLazyModule missing("libsxnosuchmodule.so");
    EXPECT_EQ(missing.Symbol("SxProbeAnswer"), nullptr);
    EXPECT_NE(missing.Error().find("libsxnosuchmodule.so"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.Symbol("SxProbeAnswer"), nullptr);

    CLazyModule module("libsxlazyprobe.so");
    EXPECT_EQ(module.Symbol("SxNoSuchEntry"), nullptr);
    EXPECT_NE(module.Error().find("SxNoSuchEntry"), std::string::npos) << module.Error();
}

TEST(LazyModuleTest, TheWorkingFolderIsNeverSearched) {
    const QString working = sxtest::MakeTempDir("working");
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(CLazyModule::ProgramFolder()) + "/libsxlazyprobe.so",
                    working + "/libsxlazyprobe_cwd.so"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    CLazyModule module("libsxlazyprobe_cwd.so", {"", "./"});
    void* symbol = module.Symbol("SxProbeAnswer");
    QDir::setCurrent(before);
    EXPECT_EQ(symbol, nullptr);
}

}  // namespace
