// The reader chosen for a document path: the ending decides, in any letter case,
// first match in table order.
#include <gtest/gtest.h>

#include "CedReader.h"
#include "DefaultReader.h"
#include "EnbxReader.h"
#include "EnexReader.h"
#include "FormatDispatch.h"
#include "MindMapReaders.h"
#include "OfdReader.h"

#include "CedReader.h"
#include "DefaultReader.h"
#include "EnexReader.h"
#include "MmReader.h"
#include "SmmReader.h"

namespace {

// Readers are compared as function addresses and none is called, so the paths need not exist.
TEST(FormatDispatchTest, EndingOfThePathChoosesTheReader) {
    struct Case {
        const char* path;
        FormatReader reader;
    };
    // Only the end of the whole path counts: "/d/a.xmind.mm" goes to extractMm, and an ending on a
    // folder, as in "/d.ofd/noending", is ignored. The dot belongs to the ending, so "/d/ofd"
    // falls to extractDefault like any unknown ending.
    const Case kCases[] = {
        {"/d/a.ofd", extractOfd},
        {"/d/a.OFD", extractOfd},
        {"/d/a.xmind", extractXmind},
        {"/d/a.mm", extractMm},
        {"/d/a.MMAP", extractMmap},
        {"/d/a.mmap", extractMmap},
        {"/d/a.lighten", extractLighten},
        {"/d/a.eddx", extractEddx},
        {"/d/a.Emmx", extractEddx},
        {"/d/a.enex", extractEnex},
        {"/d/a.ced", extractCed},
        {"/d/a.enbx", extractEnbx},
        {"/d/a.smm", extractSmm},
        {"/d/a.txt", extractDefault},
        {"/d.ofd/noending", extractDefault},
        {"/d/a.ofd.bak", extractDefault},
        {"/d/a.xmind.mm", extractMm},
        {"/d/ofd", extractDefault},
    };
    for (const Case& c : kCases) {
        const FormatChoice choice = ChooseFormat(QString::fromUtf8(c.path));
        EXPECT_FALSE(choice.pdf) << c.path;
        EXPECT_EQ(choice.reader, c.reader) << c.path;
    }
}

// Only the flag is checked here; which reader accompanies it is left open.
TEST(FormatDispatchTest, PdfEndingInAnyCaseTakesThePdfBranch) {
    for (const char* path : {"/d/a.pdf", "/d/a.PDF", "/d/a.Pdf", "/d/x.ofd.pdf"}) {
        EXPECT_TRUE(ChooseFormat(QString::fromUtf8(path)).pdf) << path;
    }
    // The ending must match up to the last character, so one extra letter leaves the PDF branch.
    EXPECT_FALSE(ChooseFormat(QStringLiteral("/d/a.pdfx")).pdf);
}

}  // namespace
