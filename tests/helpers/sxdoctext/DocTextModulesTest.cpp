// sxdoctext's lean start: a document loads only the libraries of its own format
// (seen through the dynamic loader's own trace, LD_DEBUG=files), a plain zip
// package none at all (the program's own zip reader), the modules of
// the other formats are found only beside the program, and a program whose module
// is missing reads that module's documents as unreadable ones (count 0, exit 0, a
// line on standard error) while every other document still gets its text.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdint>
#include <cstring>
#include <string>

#include "HostileZips.h"
#include "LoadedLibraries.h"
#include "TestEnvironment.h"
#include "shm/ShareMemMgr.h"

namespace {

struct ModuleRun {
    int exitCode = -1;
    int32_t count = -1;
    std::string text;
    QByteArray errorOutput;
};

ModuleRun RunProgram(
    const QString& program, const QString& document, const QString& folder = QString(),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    ModuleRun run;
    CShareMemMgr segment;
    if (!segment.CreateUnique(1 << 16)) {
        ADD_FAILURE() << "cannot create a segment";
        return run;
    }
    const int32_t header[2] = {0, 1};
    std::memcpy(segment.GetAddress(), header, sizeof(header));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, {QString::fromStdString(segment.GetName()), document});
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "sxdoctext did not finish";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errorOutput = process.readAllStandardError();
    std::memcpy(&run.count, segment.GetAddress(), sizeof(run.count));
    if (run.count > 0) {
        run.text.assign(segment.GetAddress() + 4, size_t(run.count));
    }
    return run;
}

QString Fixture(const QString& name) {
    return QStringLiteral(SX_OFFICE_FIXTURES "/") + name;
}

QString BuiltFolder() {
    const QString program = QStringLiteral(SX_DOCTEXT_PROGRAM);
    return program.left(program.lastIndexOf('/'));
}

// A Word package that the program's own zip reader leaves to the archive layer's
// module, since one member's name is not plain ASCII; its text holds "hostileword".
QString ArchiveLayerDocx() {
    const sxtest::HostileZip zip{"module", sxtest::OwnReader::Refuses, [](QByteArray&) {}};
    std::vector<sxtest::ArchiveMember> members = sxtest::HostileWordPackage(zip);
    members.push_back({"word/m\xC3\xA9dia.png", "x"});
    const QString path = sxtest::MakeTempDir("moduledocs") + "/module.docx";
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip, members));
    return path;
}

// A copy of the program alone in a folder of its own: none of its modules beside it.
QString LoneProgram(const QString& name) {
    const QString program = sxtest::MakeTempDir(name) + "/sxdoctext";
    EXPECT_TRUE(QFile::copy(QStringLiteral(SX_DOCTEXT_PROGRAM), program));
    return program;
}

TEST(DocTextModulesTest, EachDocumentLoadsTheLibrariesOfItsFormatOnly) {
#ifndef SX_HELPERS_LINK_LEAN
    GTEST_SKIP() << "built without lld: the program links every library of the layer";
#endif
    const QString html = sxtest::MakeTempDir("lean") + "/page.html";
    ASSERT_TRUE(sxtest::WriteFile(html, "<html><body>plain words</body></html>"));
    // KOI8-R is none of the charsets the program names itself: ICU's module converts it.
    const QString koi8 = sxtest::MakeTempDir("koi8") + "/page.html";
    ASSERT_TRUE(sxtest::WriteFile(koi8,
                                  "<html><head><meta charset=\"koi8-r\"></head>"
                                  "<body>\xF0\xD2\xC9\xD7\xC5\xD4 words</body></html>"));
    struct Case {
        QString document;
        std::string words;
        std::vector<const char*> loaded;
        std::vector<const char*> notLoaded;
    } const kCases[] = {
        {html,
         "plain words",
         {},
         {"libQt5Core", "libarchive", "libicuuc", "libgsf", "libglib", "libsx", "libstdc++",
          "libgcc_s"}},
        {Fixture("sample.docx"),
         "serlixdocxword",
         {},
         {"libsxofficezip", "libarchive", "libQt5Core", "libicuuc", "libxml2", "libgsf",
          "libstdc++", "libpugixml"}},
        // The modules keep the shared C++ runtime; the program's own stays apart.
        {koi8,
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 words",
         {"libsxcharset.so", "libicuuc", "libstdc++"},
         {"libarchive", "libgsf"}},
        {Fixture("sample.odt"), "serlixodtword", {}, {"libsxofficezip", "libarchive"}},
        {Fixture("sample.epub"), "serlixepubword", {}, {"libsxofficezip", "libarchive"}},
        {ArchiveLayerDocx(), "hostileword", {"libsxofficezip.so"}, {"libgsf"}},
        {Fixture("sample.doc"), "serlixdocword", {"libsxofficeole2.so"}, {"libarchive"}},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    for (const Case& c : kCases) {
        const ModuleRun run =
            RunProgram(QStringLiteral(SX_DOCTEXT_PROGRAM), c.document, QString(), environment);
        const std::string trace = run.errorOutput.toStdString();
        EXPECT_EQ(run.exitCode, 0) << c.document.toStdString();
        EXPECT_NE(run.text.find(c.words), std::string::npos) << run.text;
        sxtest::ExpectLibraries(trace, c.loaded, c.notLoaded, c.document.toStdString());
    }
}

TEST(DocTextModulesTest, MissingModuleReadsItsDocumentsAsUnreadable) {
    const QString program = LoneProgram("lone");
    struct Case {
        QString document;
        const char* module;
    } const kCases[] = {
        {ArchiveLayerDocx(), "libsxofficezip.so"},
        {Fixture("sample.doc"), "libsxofficeole2.so"},
    };
    for (const Case& c : kCases) {
        const ModuleRun run = RunProgram(program, c.document);
        EXPECT_EQ(run.exitCode, 0) << c.document.toStdString();
        EXPECT_EQ(run.count, 0) << c.document.toStdString();
        EXPECT_TRUE(run.errorOutput.contains(c.module)) << run.errorOutput.toStdString();
    }
    // Documents that need no module still get their text: a plain zip package too.
    EXPECT_NE(RunProgram(program, Fixture("sample.docx")).text.find("serlixdocxword"),
              std::string::npos);
    const QString page = sxtest::MakeTempDir("page") + "/page.html";
    ASSERT_TRUE(sxtest::WriteFile(page, "<html><body>caf\xC3\xA9 words</body></html>"));
    const ModuleRun html = RunProgram(program, page);
    EXPECT_EQ(html.exitCode, 0);
    EXPECT_EQ(html.text, "caf\xC3\xA9 words\n");
}

TEST(DocTextModulesTest, ModulesAreFoundNeitherInTheWorkingFolderNorOnTheSearchPath) {
    const QString program = LoneProgram("alone");
    const QString working = sxtest::MakeTempDir("working");
    ASSERT_TRUE(QFile::copy(BuiltFolder() + "/libsxofficezip.so", working + "/libsxofficezip.so"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), BuiltFolder() + ":" + working);
    const QString document = ArchiveLayerDocx();
    const ModuleRun run = RunProgram(program, document, working, environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.count, 0);
    // Beside the program, the same module is taken.
    ASSERT_TRUE(QFile::copy(working + "/libsxofficezip.so",
                            program.left(program.lastIndexOf('/')) + "/libsxofficezip.so"));
    EXPECT_NE(RunProgram(program, document).text.find("hostileword"), std::string::npos);
}

}  // namespace
