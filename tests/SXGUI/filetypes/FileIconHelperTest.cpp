// File icons and type names where neither the platform nor an icon theme has an
// icon: the program's own icons by kind of file, the per-suffix cache with its
// separate keys for folders and suffix-less files, and extensions asked by name
// without any file being created.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

#include "TestEnvironment.h"
#include "filetypes/FileIconHelper.h"

namespace {

QImage Pixels(const QIcon& icon) {
    return icon.pixmap(24, 24).toImage();
}

QImage MimeResource(const QString& name) {
    return Pixels(QIcon(":/icons/Resources/mime/" + name + ".svg"));
}

// No icon theme: only the program's own icons can answer for names that do not
// exist. The temporary folder is one of the test's own, so nothing can hide in it.
class FileIconHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QIcon::setThemeSearchPaths({sxtest::MakeTempDir("no-icon-theme")});
        QIcon::setThemeName("none");
    }
    void SetUp() override {
        m_tmp = sxtest::MakeTempDir("tmp");
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.toUtf8());
        m_names = sxtest::MakeTempDir("names") + "/gone";  // a folder that never exists
    }
    void TearDown() override {
        EXPECT_TRUE(QDir(m_tmp).isEmpty()) << "a file was created in the temporary folder";
        qputenv("TMPDIR", m_oldTmp);
    }

    QString m_tmp;
    QByteArray m_oldTmp;
    QString m_names;
};

TEST_F(FileIconHelperTest, KindsOfFileGetTheProgramsOwnIcons) {
    ASSERT_EQ(QDir::tempPath(), m_tmp);
    struct Case {
        const char* name;
        const char* icon;
    };
    const Case kCases[] = {
        {"x.docx", "application-vnd.ms-word"},
        {"x.ods", "application-vnd.ms-excel"},
        {"x.pptx", "application-vnd.ms-powerpoint"},
        {"x.PDF", "application-pdf"},
        {"x.jpg", "image"},
        {"x.tar", "application-x-tar"},      // its MIME icon name has an icon
        {"x.001", "application-x-archive"},  // no MIME type: the generic archive
        {"x.html", "text-html"},
        {"x.MHT", "text-html"},
        {"x.kepub", "application-epub+zip"},
        {"x.xmind", "text-xhtml+xml"},
        {"x.py", "text-x-python"},        // any other key: by its MIME icon name
        {"x.abap", "text-x-c"},           // source code unknown to the MIME database
        {"x.notestxt", "text-richtext"},  // text unknown to the MIME database
        {"x.sxqq", "text-enriched"},      // nothing at all
    };
    for (const Case& c : kCases) {
        const QImage expected = MimeResource(c.icon);
        ASSERT_FALSE(expected.isNull()) << c.icon;
        EXPECT_EQ(Pixels(GetFileIcon(m_names + "/" + c.name)), expected) << c.name;
    }
}

TEST_F(FileIconHelperTest, OneEntryPerUpperCasedSuffix) {
    const QIcon& first = GetFileIcon(m_names + "/a.odt");
    const QIcon& second = GetFileIcon(m_names + "/B.ODT");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&GetFileTypeName(m_names + "/a.odt"), &GetFileTypeName(m_names + "/B.ODT"));
    EXPECT_EQ(GetFileTypeName(m_names + "/a.odt"),
              QMimeDatabase().mimeTypeForName("application/vnd.oasis.opendocument.text").comment());
}

TEST_F(FileIconHelperTest, FoldersAndSuffixlessFilesDoNotShareAnEntry) {
    const QString folder = sxtest::MakeTempDir("a folder");
    const QIcon& folderIcon = GetFileIcon(folder);
    const QIcon& plainIcon = GetFileIcon(m_names + "/LICENSE");
    EXPECT_NE(&folderIcon, &plainIcon);
    EXPECT_NE(Pixels(folderIcon), Pixels(plainIcon));
    EXPECT_EQ(Pixels(folderIcon), Pixels(QFileIconProvider().icon(QFileIconProvider::Folder)));
    EXPECT_EQ(GetFileTypeName(folder),
              QMimeDatabase().mimeTypeForName("inode/directory").comment());
    EXPECT_NE(GetFileTypeName(folder), GetFileTypeName(m_names + "/LICENSE"));
    // Every suffix-less name shares the first one's entry.
    EXPECT_EQ(&GetFileIcon(m_names + "/Makefile"), &plainIcon);
}

TEST_F(FileIconHelperTest, ExtensionsAreAskedByNameAlone) {
    const QString docx =
        QMimeDatabase()
            .mimeTypeForName(
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document")
            .comment();
    EXPECT_EQ(GetExtTypeName(".docx"), docx);
    EXPECT_EQ(GetExtTypeName(".DOCX"), docx);
    EXPECT_EQ(Pixels(GetExtIcon(".docx")), MimeResource("application-vnd.ms-word"));
    EXPECT_EQ(Pixels(GetExtIcon(".rar")), Pixels(GetFileIcon(m_names + "/y.rar")));
    // Without its dot the extension names no suffix.
    EXPECT_EQ(GetExtTypeName("docx"), GetFileTypeName(m_names + "/Qtdocx"));
    // A separator cannot lead the name anywhere: the extension comes back as it is.
    EXPECT_EQ(GetExtTypeName("/../../x.docx"), "/../../x.docx");
    EXPECT_EQ(Pixels(GetExtIcon("./x")), Pixels(QFileIconProvider().icon(QFileIconProvider::File)));
}

TEST_F(FileIconHelperTest, AnUnwritableTemporaryFolderChangesNothing) {
    qputenv("TMPDIR", QByteArray("/proc/no-such-folder"));
    EXPECT_EQ(GetExtTypeName(".pptx"),
              QMimeDatabase()
                  .mimeTypeForName(
                      "application/vnd.openxmlformats-officedocument.presentationml.presentation")
                  .comment());
    EXPECT_EQ(Pixels(GetExtIcon(".pptx")), MimeResource("application-vnd.ms-powerpoint"));
    qputenv("TMPDIR", m_tmp.toUtf8());
}

TEST_F(FileIconHelperTest, EveryIconTheFallbacksNameExists) {
    for (const char* name :
         {"application-vnd.ms-word", "application-vnd.ms-excel", "application-vnd.ms-powerpoint",
          "application-pdf", "image", "application-x-archive", "text-html", "application-epub+zip",
          "text-xhtml+xml", "text-x-c", "text-richtext", "text-enriched",
          "application-x-7z-compressed", "application-wps-office.docx",
          "application-vnd.openxmlformats-officedocument.wordprocessingml.document"}) {
        EXPECT_FALSE(MimeResource(name).isNull()) << name;
    }
}

}  // namespace
