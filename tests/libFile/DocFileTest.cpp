// The document handle: identity fields of the four constructors, ids, temporary
// copies of archive members, and the plain-text branch of ExtractText on real files
// in many encodings (the extractor and OCR branches: DocExtractionTest).
#include "DocFile.h"

#include <utime.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <xxhash.h>
#include "QtPrinters.h"

#include "DocTestSupport.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace {

using doctest::WriteDoc;

// Computes the expected id straight from the library: the 64-bit XXH3 hash, seed 0, of the path's
// UTF-8 bytes. The cast to a signed number means that about half of all ids are negative, so a
// sign check cannot tell whether an id is valid.
qint64 Xxh3(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return qint64(XXH3_64bits_withSeed(utf8.constData(), size_t(utf8.size()), 0));
}

TEST(DocFile, PathAndEnumeratedFormsDescribeTheSameFile) {
    // Only the part after the last dot is the suffix, and it is lowered to txt; the base name
    // keeps its other dot and its case.
    const QString path = WriteDoc("Report.Final.TXT", "twelve bytes");
    ::utimbuf times{1600000000, 1600000000};
    ASSERT_EQ(::utime(path.toUtf8().constData(), &times), 0);
    const CDocFile byPath(path);
    // Time and size differ from the real file on purpose. The checks below can so tell that this
    // form takes the values it is given, while the path form asks the disk.
    const CDocFile enumerated(path, "TXT", 1700000000, 99);
    EXPECT_EQ(byPath.GetFileId(), Xxh3(path));
    EXPECT_EQ(enumerated.GetFileId(), byPath.GetFileId());
    // The id is a hash of the path as written, so even a closing slash makes another id. Callers
    // must spell a path the same way each time.
    EXPECT_NE(CDocFile(path + "/").GetFileId(), byPath.GetFileId());
    for (const CDocFile* doc : {&byPath, &enumerated}) {
        EXPECT_EQ(doc->GetSuffix(), "txt");
        EXPECT_EQ(doc->GetBaseName(), "Report.Final");
        EXPECT_EQ(doc->GetFilePath(), path);
        EXPECT_EQ(doc->GetLocalPath(), path);
        EXPECT_EQ(doc->GetDisplayPath(), path);
        EXPECT_EQ(doc->GetContainerId(), 0);
        EXPECT_EQ(doc->GetVolumeRoot(), GetPathDevice(path));
        // Making a document does not extract it; the text stays empty until ExtractText.
        EXPECT_TRUE(doc->GetText().isEmpty());
    }
    EXPECT_EQ(byPath.GetSize(), 12);
    EXPECT_EQ(byPath.GetModifyTime(), 1600000000);
    EXPECT_EQ(enumerated.GetSize(), 99);
    EXPECT_EQ(enumerated.GetModifyTime(), 1700000000);
    EXPECT_EQ(CDocFile(QString()).GetFileId(), 0);
    EXPECT_EQ(CDocFile("/x/noext", "", 0, 0).GetBaseName(), "noext");
}

TEST(DocFile, TimesAreSignedAndAMissingFileStillMakesADocument) {
    const QString old = WriteDoc("old.txt", "from the sixties");
    ::utimbuf times{-300000000, -300000000};
    ASSERT_EQ(::utime(old.toUtf8().constData(), &times), 0);
    // A time before 1970, here in 1960, must stay negative and not turn into a huge unsigned
    // number.
    EXPECT_EQ(CDocFile(old).GetModifyTime(), -300000000);

    CDocFile missing(sxtest::TestRoot() + "/docs/missing.docx");
    EXPECT_EQ(missing.GetSize(), 0);
    // A file that cannot be found has size 0 and time -1, while its suffix still comes from the
    // path alone.
    EXPECT_EQ(missing.GetModifyTime(), -1);
    EXPECT_EQ(missing.GetSuffix(), "docx");
    EXPECT_EQ(missing.ExtractText(true), 0);
    EXPECT_TRUE(missing.GetText().isEmpty());
}

TEST(DocFile, AnArchiveMemberWithTextIsAlreadyDone) {
    // This form brings the text along, and neither the archive nor the member exists on disk. The
    // text is kept exactly as given, with its double spaces and four line ends, unlike text that
    // ExtractText reads itself.
    CDocFile member("/d/a.zip/in/b.md", 1700000000, 7, "  kept  as\n\n\n\nis ", 3, QString(),
                    "/d/a.zip", -1);
    EXPECT_EQ(member.ExtractText(true), 1);
    EXPECT_EQ(member.GetText(), "  kept  as\n\n\n\nis ");
    EXPECT_TRUE(member.IsOcrDone());
    EXPECT_FALSE(member.NeedsExtractor());
    EXPECT_FALSE(member.IsImage(true));
    EXPECT_EQ(member.GetDisplayPath(), "/d/a.zip/in/b.md");
    // The container's id is the hash of the archive's own path, so it equals the file id the
    // archive has as a document.
    EXPECT_EQ(member.GetContainerId(), Xxh3("/d/a.zip"));
    EXPECT_EQ(member.GetFileId(), Xxh3("/d/a.zip/in/b.md"));
    EXPECT_EQ(member.GetArchiveIndex(), -1);
    // 17 x 3 / 2 in whole numbers is 25.
    EXPECT_EQ(member.GetTextSizeEstimate(), 25);  // 17 characters

    // Empty text counts as known text, so the result is 1 and nothing is looked up on disk.
    CDocFile empty("/d/a.zip/e.txt", 0, 0, QString(), 0, "shown", "/d/a.zip", 2);
    EXPECT_EQ(empty.ExtractText(false), 1);
    EXPECT_TRUE(empty.GetText().isEmpty());
    EXPECT_EQ(empty.GetDisplayPath(), "shown");
    EXPECT_EQ(empty.GetTextSizeEstimate(), 0);
}

TEST(DocFile, AnExtractedMemberNeverTakesAnotherFilesIdentity) {
    const QString local = WriteDoc("copy.txt", "member text");
    struct Case {
        const char* member;
        const char* filePath;
    };
    // A harmless name is tidied, so ./in//b.txt and in/b.txt share one identity. A name that
    // climbs out or is absolute is joined as it stands: tidying /d/a.zip/../../etc/passwd would
    // give /etc/passwd, the path and id of a real file, and in/../../x would become /d/x.
    const Case cases[] = {
        {"in/b.txt", "/d/a.zip/in/b.txt"},
        {"./in//b.txt", "/d/a.zip/in/b.txt"},
        {"../../etc/passwd", "/d/a.zip/../../etc/passwd"},
        {"in/../../x", "/d/a.zip/in/../../x"},
        {"/etc/passwd", "/d/a.zip//etc/passwd"},
    };
    for (const Case& c : cases) {
        const CDocFile doc(local, 5, "/d/a.zip|b", "/d/a.zip", c.member, 4, true, false);
        EXPECT_EQ(doc.GetFilePath(), c.filePath) << c.member;
        EXPECT_EQ(doc.GetFileId(), Xxh3(c.filePath)) << c.member;
        // Contents and size come from the extracted copy, while path and id name the member inside
        // the archive.
        EXPECT_EQ(doc.GetLocalPath(), local);
        EXPECT_EQ(doc.GetSize(), 11);
        EXPECT_EQ(doc.GetContainerId(), Xxh3("/d/a.zip"));
        EXPECT_EQ(doc.GetArchiveIndex(), 4);
    }
}

TEST(DocFile, ATemporaryMemberCopyGoesWithItsLastHandle) {
    const QString kept = GetTempPath("extract/k/kept.txt");
    const QString owned = GetTempPath("extract/o/deep/owned.txt");
    const QString outside = WriteDoc("outside.txt", "x");
    ASSERT_TRUE(sxtest::WriteFile(kept, "x") && sxtest::WriteFile(owned, "x"));
    {
        // The last argument says whether the handle owns its file. It is false here, so the file
        // must outlive the handle.
        const CDocFile keep(kept, 0, "k", "/a.zip", "kept.txt", 0, true, false);
        // Claims ownership of a file that lies outside the extraction folder; the file must be
        // kept all the same.
        const CDocFile out(outside, 0, "o", "/a.zip", "outside.txt", 0, true, true);
        CDocFile own(owned, 0, "w", "/a.zip", "owned.txt", 0, true, true);
        // Copies share the ownership, so the file goes when the second of these two handles is
        // destroyed, not the first.
        const CDocFile copy = own;
    }
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(owned));
    // The emptied folders above the file go with it, deep as well as o, but the clean-up stops at
    // the extraction folder itself.
    EXPECT_FALSE(QDir(GetTempPath("extract/o")).exists());
    EXPECT_TRUE(QDir(GetTempPath("extract")).exists());
}

TEST(DocFile, KnownTextAndIdsForTheIndexWriter) {
    CDocFile::Fields fields;
    fields.path = "/data/a.zip/docs/b.txt";
    fields.text = "body";
    fields.modifyTime = 1700000000;
    fields.size = 42;
    fields.containerId = 77;
    fields.archiveIndex = 3;
    CDocFile doc(fields);
    EXPECT_EQ(doc.GetFileId(), Xxh3(fields.path));
    // The container id is taken as given, whereas the file id is still worked out from the path.
    EXPECT_EQ(doc.GetContainerId(), 77);
    EXPECT_EQ(doc.GetArchiveIndex(), 3);
    EXPECT_EQ(doc.GetBaseName(), "b");
    EXPECT_EQ(doc.GetSize(), 42);
    EXPECT_EQ(doc.ExtractText(true), 1);
    EXPECT_EQ(doc.GetText(), "body");
}

TEST(DocFile, PlainTextIsReadInItsEncoding) {
    using doctest::kFrench;
    using doctest::kJapanese;
    std::vector<doctest::EncodedText> cases = doctest::EncodedTexts();
    // The three leading bytes are the UTF-8 byte order mark. It is missing from the expected text,
    // so it must be dropped on reading.
    cases.push_back({"utf8-bom.log", "\xEF\xBB\xBF" + kJapanese.toUtf8(), kJapanese});
    // No suffix that names text: the content says so.
    cases.push_back({"notes.unknownext", kFrench.toUtf8(), kFrench});
    for (const doctest::EncodedText& c : cases) {
        CDocFile doc(WriteDoc(c.name, c.bytes));
        EXPECT_FALSE(doc.NeedsExtractor()) << c.name;
        EXPECT_TRUE(doc.IsParsable()) << c.name;
        EXPECT_EQ(doc.ExtractText(false), 1) << c.name;
        EXPECT_EQ(doc.GetText(), c.text) << c.name;
        // The estimate counts characters, not the bytes of the file, so the same text gives the
        // same number in every encoding.
        EXPECT_EQ(doc.GetTextSizeEstimate(), c.text.size() * 3 / 2) << c.name;
    }
}

TEST(DocFile, BinaryFilesAndImagesAreNotPlainText) {
    QByteArray binary;
    for (int i = 0; i < 4096; ++i) {
        // 7919 mod 256 is 239, so the bytes begin 0, 239, 222. The factor is odd, so every 256
        // bytes hold each value once, zero included, which no text encoding should accept.
        binary.append(char((i * 7919) % 256));
    }
    CDocFile bin(WriteDoc("blob.unknownext", binary));
    EXPECT_TRUE(bin.NeedsExtractor());
    // Needing an extractor and being parsable are separate answers: this file and the image below
    // both need a program, but only the image counts as parsable.
    EXPECT_FALSE(bin.IsParsable());
    EXPECT_FALSE(bin.IsImage(true));

    CDocFile image(WriteDoc("pixels.bmp", doctest::Bmp(8, 8)));
    EXPECT_TRUE(image.IsImage(true));
    EXPECT_TRUE(image.NeedsExtractor());
    EXPECT_TRUE(image.IsParsable());
    // Too small to be worth OCR: no helper is asked, the attempt still counts.
    EXPECT_EQ(image.ExtractText(true), 0);
    EXPECT_TRUE(image.IsOcrDone());
    EXPECT_TRUE(image.GetText().isEmpty());
}

}  // namespace
