// The document record: derived names, file id and text normalisation.
#include "DocFile.h"

#include <gtest/gtest.h>
#include <xxhash.h>

namespace {

TEST(DocFile, DerivesNamesAndIdFromThePath) {
    CDocFile::Fields fields;
    fields.path = "/data/Report.Final.DOCX";
    fields.modifyTime = 1700000000;
    fields.size = 42;
    const CDocFile doc(fields);
    EXPECT_EQ(doc.GetBaseName(), "Report.Final");
    EXPECT_EQ(doc.GetSuffix(), "docx");
    const QByteArray utf8 = fields.path.toUtf8();
    EXPECT_EQ(doc.GetFileId(),
              static_cast<qint64>(XXH3_64bits_withSeed(utf8.constData(), utf8.size(), 0)));
    EXPECT_EQ(doc.GetModifyTime(), 1700000000);
    EXPECT_EQ(doc.GetSize(), 42);
    EXPECT_EQ(doc.GetContainerId(), 0);
    EXPECT_EQ(doc.GetArchiveIndex(), 0);
}

TEST(DocFile, ArchiveMembersHaveTheirOwnId) {
    CDocFile::Fields member;
    member.path = "/data/a.zip/docs/b.txt";
    member.containerId = CDocFile::MakeFileId("/data/a.zip");
    member.archiveIndex = 3;
    const CDocFile doc(member);
    EXPECT_NE(doc.GetFileId(), doc.GetContainerId());
    EXPECT_EQ(doc.GetSuffix(), "txt");
    EXPECT_EQ(doc.GetArchiveIndex(), 3);
}

TEST(DocFile, TextCollapsesLongNewlineRunsAndTrims) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a\n\nb", "a\n\nb"},
        {"a\n\n\n\n\nb", "a\n\nb"},
        {"  \n\na\n\n\nb\n \n", "a\n\nb"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CDocFile::Fields fields;
        fields.path = "/x.txt";
        fields.text = c.in;
        EXPECT_EQ(CDocFile(fields).GetText(), c.out) << c.in;
    }
}

}  // namespace
