// End to end: documents go through the real extractor programs of this build,
// started by the document handle with a segment of the real size.
#include <QFile>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DocFile.h"
#include "DocTestSupport.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

TEST(RealExtractors, OfficeDocumentsGiveTheirText) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_DOCTEXT_PROGRAM", SX_DOCTEXT_BUILT);
    qputenv("SX_FORMATHELPER_PROGRAM", SX_FORMATHELPER_BUILT);
    for (const char* name : {"sample.docx", "sample.doc", "sample.xlsx", "sample.odt"}) {
        const QString copy = doctest::WriteDoc(
            name, sxtest::ReadFile(QStringLiteral(SX_OFFICE_FIXTURES "/") + name));
        CDocFile doc(copy);
        EXPECT_EQ(doc.ExtractText(false), 1) << name;
        EXPECT_TRUE(doc.GetText().contains("quarterly lighthouse report")) << name;
        const QString marker = "serlix" + doc.GetSuffix() + "word";
        EXPECT_TRUE(doc.GetText().contains(marker)) << name;
    }
    // No office route: the special-format extractor's binary scan finds the words.
    QByteArray binary(4096, '\0');
    binary.replace(1000, 40, "readable words inside a binary container");
    CDocFile blob(doctest::WriteDoc("blob.unknownext", binary));
    EXPECT_EQ(blob.ExtractText(false), 1);
    EXPECT_TRUE(blob.GetText().contains("readable words inside a binary container"));
    EXPECT_EQ(doctest::LeftSegments(), QStringList());
}

}  // namespace
