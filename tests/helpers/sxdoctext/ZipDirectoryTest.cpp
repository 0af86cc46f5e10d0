// The extractor's own zip reader against the archive layer's, member by member:
// every committed zip fixture reads the same (names, order, bytes), and each
// damaged or hostile package is either refused up front or fails on a member,
// never read differently, so the program can hand both cases to the archive layer.
#include <gtest/gtest.h>

#include <QDir>
#include <string>

#include "ArchiveZipPackage.h"
#include "HostileZips.h"
#include "ZipDirectory.h"

namespace {

// Reads every member through both readers; returns whether the own reader
// failed on one. Where it did not, each member's result and bytes must agree.
bool ExpectSameMembers(const std::string& bytes, const OfficeTextOptions& options,
                       const std::string& what) {
    const CArchiveZipPackage archive(bytes, options);
    const CZipDirectory own(bytes, options);
    EXPECT_TRUE(own.IsOpen()) << what;
    EXPECT_EQ(own.Names(), archive.Names()) << what;
    for (const std::string& name : archive.Names()) {
        std::string fromArchive;
        std::string fromOwn;
        const bool archiveOk = archive.Read(name, fromArchive);
        const bool ownOk = own.Read(name, fromOwn);
        if (own.Failed()) {
            return true;
        }
        EXPECT_EQ(ownOk, archiveOk) << what << ": " << name;
        EXPECT_TRUE(fromOwn == fromArchive) << what << ": " << name;
    }
    return false;
}

TEST(ZipDirectoryTest, EveryZipFixtureReadsAsTheArchiveLayerReadsIt) {
    const QStringList zips =
        QDir(QStringLiteral(SX_OFFICE_FIXTURES))
            .entryList({"*.docx", "*.docm", "*.dotx", "*.xlsx", "*.xlsm", "*.pptx", "*.odt",
                        "*.ods", "*.odp", "*.odg", "*.epub"},
                       QDir::Files);
    ASSERT_GE(zips.size(), 11);
    for (const QString& file : zips) {
        const QByteArray bytes = sxtest::ReadFile(QStringLiteral(SX_OFFICE_FIXTURES "/") + file);
        const OfficeTextOptions options;
        EXPECT_FALSE(ExpectSameMembers(bytes.toStdString(), options, file.toStdString()));
    }
}

TEST(ZipDirectoryTest, HostilePackagesAreRefusedOrFailNeverReadDifferently) {
    OfficeTextOptions options;
    options.maxMemberBytes = 1 << 20;  // the bomb's one member unpacks to 2 MiB
    for (const sxtest::HostileZip& zip : sxtest::HostileZips()) {
        QByteArray bytes;
        ASSERT_FALSE(sxtest::WriteHostileZip(zip, "doc.docx", bytes).isEmpty()) << zip.name;
        const std::string data = bytes.toStdString();
        if (zip.own == sxtest::OwnReader::Refuses) {
            EXPECT_FALSE(CZipDirectory(data, options).IsOpen()) << zip.name;
            continue;
        }
        const bool failed = ExpectSameMembers(data, options, zip.name);
        EXPECT_EQ(failed, zip.own == sxtest::OwnReader::Fails) << zip.name;
    }
}

TEST(ZipDirectoryTest, BytesThatAreNoZipAreRefused) {
    const std::string kCases[] = {
        "",
        "PK\5\6",
        std::string("PK\5\6", 4) + std::string(18, '\0'),  // an empty zip: nothing to read
        std::string(100, 'x') + "PK\5\6" + std::string(18, '\xff'),
    };
    const OfficeTextOptions options;
    for (const std::string& bytes : kCases) {
        EXPECT_FALSE(CZipDirectory(bytes, options).IsOpen()) << bytes.size();
    }
}

}  // namespace
