// sxformathelper's lean start: a document loads only the libraries of its own
// kind (seen through the dynamic loader's trace, LD_DEBUG=files): poppler only for
// a PDF, and neither QtCore, ICU nor the shared C++ runtime for it; the readers'
// module (and with it QtCore) for every other kind, libarchive only for a format
// kept in a zip; a program whose libPdfCore or zip module is missing reads those
// documents as unreadable ones, and one without its readers' module every document
// but a PDF; and the program's folder is still the working folder of a run.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "FormatProgramRun.h"
#include "LoadedLibraries.h"
#include "TestEnvironment.h"

namespace {

using sxtest::ExtractThroughSegment;

const QString kProgram = QStringLiteral(SX_FORMAT_PROGRAM);

QString Xmind(const QString& folder) {
    const QString path = folder + "/map.xmind";
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip,
                                     {{"content.json", R"([{"title":"xmind json"}])"}}));
    return path;
}

QString MindMap(const QString& path) {
    EXPECT_TRUE(sxtest::WriteFile(path, R"(<map><node TEXT="mind words"/></map>)"));
    return path;
}

TEST(FormatModulesTest, EachDocumentLoadsTheLibrariesOfItsKindOnly) {
#ifndef SX_HELPERS_LINK_LEAN
    GTEST_SKIP() << "built without lld: the program links every library of its readers";
#endif
    const QString folder = sxtest::MakeTempDir("lean");
    struct Case {
        QString document;
        std::string words;
        std::vector<const char*> loaded;
        std::vector<const char*> notLoaded;
    } const kCases[] = {
        {MindMap(folder + "/map.mm"),
         "mind words",
         {"libsxformatreaders.so", "libQt5Core"},
         {"libarchive", "libPdfCore", "libpoppler", "libsxformatzip"}},
        {Xmind(folder),
         "xmind json",
         {"libsxformatreaders.so", "libsxformatzip.so", "libarchive"},
         {"libpoppler"}},
        {QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"),
         "serlixpdfword",
         {"libPdfCore.so", "libpoppler"},
         {"libarchive", "libsxformatreaders", "libQt5Core", "libicuuc"}},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    for (const Case& c : kCases) {
        const sxtest::FormatRun run =
            ExtractThroughSegment(c.document, 1 << 20, kProgram, environment);
        const std::string trace = run.errorOutput.toStdString();
        EXPECT_EQ(run.exitCode, 0) << c.document.toStdString();
        EXPECT_NE(run.text.find(c.words), std::string::npos) << run.text;
        sxtest::ExpectLibraries(trace, c.loaded, c.notLoaded, c.document.toStdString());
    }
}

// A copy of the program in folder, with its readers' module beside it.
QString CopyProgram(const QString& folder) {
    const QString program = folder + "/sxformathelper";
    EXPECT_TRUE(QFile::copy(kProgram, program));
    EXPECT_TRUE(
        QFile::copy(QStringLiteral(SX_FORMAT_READERS_MODULE), folder + "/libsxformatreaders.so"));
    return program;
}

TEST(FormatModulesTest, MissingLibrariesReadTheirDocumentsAsUnreadable) {
    const QString folder = sxtest::MakeTempDir("lone");
    const QString program = CopyProgram(folder);

    // No zip module: the run ends as for an archive that cannot be read.
    const sxtest::FormatRun zip = ExtractThroughSegment(Xmind(folder), 1 << 20, program);
    EXPECT_EQ(zip.exitCode, 1);
    EXPECT_EQ(zip.count, 0);
    EXPECT_EQ(zip.second, 1) << "nothing is written";
    EXPECT_TRUE(zip.errorOutput.isEmpty()) << zip.errorOutput.toStdString();

    // No libPdfCore: as a PDF the library cannot read, the count 0.
    const sxtest::FormatRun pdf =
        ExtractThroughSegment(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"), 1 << 20, program);
    EXPECT_EQ(pdf.exitCode, 0);
    EXPECT_EQ(pdf.count, 0);

    const sxtest::FormatRun map =
        ExtractThroughSegment(MindMap(folder + "/a.mm"), 1 << 20, program);
    EXPECT_EQ(map.exitCode, 0);
    EXPECT_EQ(map.text, "mind words\n");
}

TEST(FormatModulesTest, WithoutTheReadersModuleOnlyPdfsAreRead) {
    const QString folder = sxtest::MakeTempDir("bare");
    const QString program = folder + "/sxformathelper";
    ASSERT_TRUE(QFile::copy(kProgram, program));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SX_FORMAT_PDFCORE), folder + "/libPdfCore.so"));

    const sxtest::FormatRun map =
        ExtractThroughSegment(MindMap(folder + "/a.mm"), 1 << 20, program);
    EXPECT_EQ(map.exitCode, 1);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.second, 1) << "nothing is written";

    const sxtest::FormatRun pdf =
        ExtractThroughSegment(QStringLiteral(SX_FORMAT_FIXTURES "/sample.pdf"), 1 << 20, program);
    EXPECT_EQ(pdf.exitCode, 0);
    EXPECT_NE(pdf.text.find("serlixpdfword"), std::string::npos) << pdf.text;
}

TEST(FormatModulesTest, TheProgramsFolderIsTheWorkingFolderOfARun) {
    const QString folder = sxtest::MakeTempDir("beside");
    const QString program = CopyProgram(folder);
    MindMap(folder + "/relative.mm");
    // The test runs elsewhere: a relative path is found beside the program.
    const sxtest::FormatRun run =
        ExtractThroughSegment(QStringLiteral("relative.mm"), 1 << 20, program);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.text, "mind words\n");
}

}  // namespace
