// The recognition step over the stand-in engine: one engine per process, created
// on first use and again after a failed creation, the options record, carriage
// returns by locale; the thread count and GPU choice rules.
#include "OcrRecognizer.h"

#include <QProcessEnvironment>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FakeOcrEngine.h"
#include "GpuProbe.h"
#include "QtPrinters.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/SystemUtil.h"

namespace {

QByteArray Png(int width, int height, int grey) {
    std::vector<uchar> bytes;
    cv::imencode(".png", cv::Mat(height, width, CV_8UC3, cv::Scalar::all(grey)), bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

TEST(Recognizer, CreatesOneEngineWithTheCoreShareOfThreadsOnTheProcessor) {
    EXPECT_EQ(recognizeImage(Png(40, 20, 0)), "fake text 40x20");
    EXPECT_EQ(recognizeImage(Png(30, 10, 0)), "fake text 30x10");
    const FakeOcrEngineControl& engine = FakeOcrEngine();
    EXPECT_EQ(engine.inits, 1);
    EXPECT_EQ(engine.threads, OcrThreadCount(GetCoreCount()));
    EXPECT_EQ(engine.gpuIndex, -1);  // the GPU setting is off by default
    ASSERT_TRUE(engine.hadOptions);
    EXPECT_EQ(engine.useDirection, 1);  // turned pages are read too
    EXPECT_EQ(engine.majorityDirection, 1);
    EXPECT_EQ(engine.longSideLimit, 1280);  // pages are detected at a smaller size
}

TEST(Recognizer, AFailedCreationIsTriedAgainWithTheNextImage) {
    SX_RUN_IN_OWN_PROCESS();
    FakeOcrEngine().initFailures = 1;
    EXPECT_EQ(recognizeImage(Png(40, 20, 0)), "");
    EXPECT_EQ(recognizeImage(Png(40, 20, 0)), "fake text 40x20");
    EXPECT_EQ(FakeOcrEngine().inits, 1);
}

TEST(Recognizer, ImagesWithoutTextOrThatDoNotDecodeGiveNoText) {
    EXPECT_EQ(recognizeImage(Png(40, 20, 255)), "");
    EXPECT_EQ(recognizeImage("not an image"), "");
    EXPECT_EQ(recognizeImage(QByteArray()), "");
    // A failure in between does not hide the next image's text.
    EXPECT_EQ(recognizeImage(Png(8, 8, 0)), "fake text 8x8");
}

// Run in a child with the locale of FAKE_LOCALE; checks what becomes of "\r".
TEST(Recognizer, CarriageReturnsChild) {
    const QByteArray expected = qgetenv("EXPECT_TEXT");
    if (expected.isEmpty()) {
        GTEST_SKIP() << "runs as a child of CarriageReturnsAreKeptOnlyForSimplifiedHan";
    }
    FakeOcrEngine().text = "line one\r\nline two";
    EXPECT_EQ(recognizeImage(Png(40, 20, 0)).toUtf8(), expected);
}

TEST(Recognizer, CarriageReturnsAreKeptOnlyForSimplifiedHan) {
    const char* kCases[][2] = {{"zh_CN.UTF-8", "line one\r\nline two"},
                               {"en_US.UTF-8", "line one\nline two"},
                               {"zh_TW.UTF-8", "line one\nline two"}};
    for (const auto& c : kCases) {
        QProcessEnvironment env;
        env.insert("LC_ALL", c[0]);
        env.insert("LANG", c[0]);
        env.insert("EXPECT_TEXT", c[1]);
        auto child = sxtest::StartSelf("Recognizer.CarriageReturnsChild", env);
        EXPECT_TRUE(sxtest::FinishedWell(*child)) << c[0];
    }
}

TEST(Recognizer, KeepsCarriageReturnsByTheScriptOfLanguageAndCountry) {
    EXPECT_TRUE(KeepsCarriageReturns(QLocale("zh_CN")));
    EXPECT_TRUE(KeepsCarriageReturns(QLocale("zh_SG")));
    EXPECT_FALSE(KeepsCarriageReturns(QLocale("zh_TW")));
    EXPECT_FALSE(KeepsCarriageReturns(QLocale("zh_HK")));
    EXPECT_FALSE(KeepsCarriageReturns(QLocale("en_US")));
    EXPECT_FALSE(KeepsCarriageReturns(QLocale::c()));
}

TEST(Recognizer, ThreadCountIsFortyPerCentOfTheCoresBetweenTwoAndTwelve) {
    const int kCases[][2] = {{4, 2},  {5, 2},   {8, 3},   {16, 6},
                             {24, 9}, {29, 11}, {30, 12}, {128, 12}};
    for (const auto& c : kCases) {
        EXPECT_EQ(OcrThreadCount(c[0]), c[1]) << c[0];
    }
}

TEST(GpuProbe, PicksTheFirstDiscreteGpuElseTheLastDevice) {
    constexpr int kIntegrated = 1, kDiscrete = 2, kVirtual = 3, kCpu = 4;
    struct Case {
        std::vector<int> types;
        int index;
    };
    const Case kCases[] = {
        {{kIntegrated, kDiscrete}, 1},      {{kIntegrated, kIntegrated}, 1},
        {{kDiscrete, kDiscrete}, 0},        {{kCpu}, 0},
        {{kVirtual, kCpu, kIntegrated}, 2}, {{}, -1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(PickGpuDevice(c.types), c.index) << c.types.size();
    }
}

TEST(GpuProbe, TheSettingDecidesWhetherTheLoaderIsAsked) {
    EXPECT_EQ(ChooseOcrGpuIndex(), -1);  // no store row: "0"
    ASSERT_TRUE(IsSettingsInited());     // the choice opened the store
    ASSERT_TRUE(SetSettingValue(kSettingGpuBooster, "1"));
    // Whatever devices the loader lists here (none without a driver), the answer
    // is a device index or the processor.
    EXPECT_GE(ChooseOcrGpuIndex(), -1);
}

}  // namespace
