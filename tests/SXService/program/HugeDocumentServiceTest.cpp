// The running index service over documents that declare far more than they hold:
// a 1 MB PNG and a JPEG of 32000 x 32000 pixels, a BMP header of the same size,
// and a 120 MiB mind map (its first line, then a hole). The service tells image
// and mind map from their first bytes and decodes or parses none of them itself:
// its peak memory stays far below what one decode or parse would take, every one
// of them is indexed (by its name at least), and the good files beside them get
// their words.
#include <gtest/gtest.h>

#include <QFile>

#include "ImageFixtures.h"
#include "PeakMemory.h"
#include "ServiceProgramTest.h"
#include "TestEnvironment.h"

namespace {

constexpr int kWaitMs = 120000;
// What the service may reach while it indexes the set; one decoded image alone
// would take 3 GB, the mind map read and parsed whole several hundred MB.
constexpr qint64 kMaxServicePeak = qint64(300) << 20;

const char kGoodMap[] =
    "<map version=\"1.0.1\">\n"
    "  <node TEXT=\"serlixgoodmapword central topic\">\n"
    "    <node TEXT=\"first branch of the good map\"/>\n"
    "  </node>\n"
    "</map>\n";

class HugeDocumentServiceTest : public CServiceProgramTest {};

TEST_F(HugeDocumentServiceTest, HugeImagesAndMindMapsCostTheServiceLittleAndGoodFilesAreIndexed) {
    IndexTypesBelowTree({".png", ".jpg", ".bmp", ".mm"});
    const QString png = m_tree + "/hugepicture.png";
    const QString jpeg = m_tree + "/hugephoto.jpg";
    const QString bmp = m_tree + "/hugebitmap.bmp";
    const QString hugeMap = m_tree + "/hugemap.mm";
    const QString goodMap = m_tree + "/goodmap.mm";
    const QString note = m_tree + "/goodnote.txt";
    ASSERT_TRUE(sxtest::WriteFile(png, sxtest::BlackPng(32000, 32000)));
    ASSERT_TRUE(sxtest::WriteFile(jpeg, sxtest::Jpeg(32000, 32000)));
    ASSERT_TRUE(sxtest::WriteFile(bmp, sxtest::BmpHeader(32000, 32000)));
    ASSERT_TRUE(sxtest::WriteFile(hugeMap, "<?xml version=\"1.0\"?>\n<map><node TEXT=\"root\">"));
    ASSERT_TRUE(QFile::resize(hugeMap, qint64(120) << 20));
    ASSERT_TRUE(sxtest::WriteFile(goodMap, kGoodMap));
    ASSERT_TRUE(sxtest::WriteFile(note, "serlixgoodnoteword beside the huge ones"));
    auto service = StartForeground();
    ASSERT_EQ(service->state(), QProcess::Running);

    QHash<QString, QString> texts;
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] {
            texts = IndexedTexts();
            return texts.contains(png) && texts.contains(jpeg) && texts.contains(bmp) &&
                   texts.contains(hugeMap) &&
                   texts.value(goodMap).contains(QLatin1String("serlixgoodmapword")) &&
                   texts.value(note).contains(QLatin1String("serlixgoodnoteword"));
        },
        kWaitMs))
        << QStringList(texts.keys()).join(' ').toStdString();
    const qint64 peak = sxtest::PeakResidentBytes(service->processId());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMaxServicePeak);
    EXPECT_EQ(service->state(), QProcess::Running);
}

}  // namespace
