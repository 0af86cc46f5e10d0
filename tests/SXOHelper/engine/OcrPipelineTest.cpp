// The recognition pipeline's own numbers and the flat interface's options and
// failure paths; no networks are needed.
#include <gtest/gtest.h>

#include "OcrLite.h"
#include "OcrLiteApi.h"
#include "OcrUtils.h"

#include <unistd.h>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Checks the numbers and names the pipeline works with, then its behaviour when input or networks
// are absent. Image preparation comes first: white padding is added, and the padded size is fitted
// to a target and cut to multiples of 32. Option records are then resolved to the values a
// detection uses. The last tests run the flat interface and the pipeline object without usable
// networks, reading captured standard output and a saved picture to see how far a call got.
TEST(OcrPipelineTest, ScaleParamCutsSidesToMultiplesOf32) {
    struct Case {
        int width, height, padding, limit, dw, dh;
    };
    const Case cases[] = {
        {1920, 1080, 30, 1920, 1952, 1120},
        {4000, 3000, 30, 1440, 1472, 1120},
        {100, 50, 30, 1920, 160, 96},  // never enlarged
        {10, 10, 30, 1920, 64, 64},
    };
    for (const Case& c : cases) {
        const cv::Mat image(c.height, c.width, CV_8UC3, cv::Scalar(255, 255, 255));
        const cv::Mat padded = makePadding(image, c.padding);
        const int longSide = std::max(c.width, c.height);
        // The limit is capped at the image's own longer side before the padding is added. For
        // 4000x3000 with limit 1440 the target is 1500, so the padded 4060x3060 shrinks to about
        // 1500x1130 and is cut to 1472x1120.
        const int target = (c.limit > longSide ? longSide : c.limit) + 2 * c.padding;
        const ScaleParam s = getScaleParam(padded, target);
        EXPECT_EQ(s.sw, c.width + 2 * c.padding);
        EXPECT_EQ(s.sh, c.height + 2 * c.padding);
        EXPECT_EQ(s.dw, c.dw) << c.width;
        EXPECT_EQ(s.dh, c.dh) << c.width;
        EXPECT_FLOAT_EQ(s.rw, float(s.dw) / float(s.sw));
    }
    // The function itself does enlarge: 1920 is scaled up to the target 1980 and cut to 1952.
    // Leaving small images at their size depends on the caller's capped target.
    const ScaleParam s = getScaleParam(cv::Mat(1080, 1920, CV_8UC3), 1980);
    EXPECT_NEAR(getScaleParam(cv::Mat(1140, 1980, CV_8UC3), 1980).rw, 0.985859f, 1e-5);
    EXPECT_EQ(s.dw, 1952);
    // The factor form cuts one step further and never below 32.
    const ScaleParam f = getScaleParam(cv::Mat(100, 200, CV_8UC3), 0.5f);
    // Half of 200 is 100, which is cut to 96 and then one step further to 64. Half of 100 is 50,
    // cut to 32, where the lower bound holds it.
    EXPECT_EQ(f.dw, 64);
    EXPECT_EQ(f.dh, 32);
}

TEST(OcrPipelineTest, PaddingIsWhiteAndComputedFromTheImageAlone) {
    cv::Mat big(50, 50, CV_8UC3, cv::Scalar(0, 0, 0));
    // The view lies inside a larger black image. A border taken from the surrounding pixels would
    // be black, so the white corner below shows that they are ignored.
    const cv::Mat view = big(cv::Rect(10, 10, 20, 20));
    const cv::Mat padded = makePadding(view, 5);
    EXPECT_EQ(padded.cols, 30);
    EXPECT_EQ(padded.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(padded.at<cv::Vec3b>(5, 5), cv::Vec3b(0, 0, 0));
    // Without padding the result shares the pixels of its input, so writing to one changes the
    // other.
    EXPECT_EQ(makePadding(view, 0).data, view.data);
    EXPECT_EQ(getThickness(cv::Mat(2500, 3000, CV_8UC3)), 4);
}

TEST(OcrPipelineTest, DebugFileNames) {
    EXPECT_EQ(getResultTxtFilePath("/d/", "a.png"), "/d/a.png-result.txt");
    // Null folder and name fall back to the current directory and a fixed file name.
    EXPECT_EQ(getResultImgFilePath(nullptr, nullptr), "./ocr-result.jpg");
    EXPECT_EQ(getDebugImgFilePath("/d/", "a.png", 3, "-part-"), "/d/a.png-part-3.jpg");
}

TEST(OcrPipelineTest, ZeroOptionFieldsTakeTheirDefaults) {
    const OcrDetectOptions none = ResolveOcrDetectOptions(nullptr, 1000);
    OcrDetectOptions zeros{};
    // Negative zero compares equal to zero, so this field takes its default of 0.5 as well.
    zeros.boxScoreMin = -0.0f;
    const OcrDetectOptions fromZeros = ResolveOcrDetectOptions(&zeros, 1000);
    for (const OcrDetectOptions& o : {none, fromZeros}) {
        EXPECT_EQ(o.padding, 30);
        EXPECT_EQ(o.longSideLimit, 1920);
        EXPECT_FLOAT_EQ(o.boxScoreMin, 0.5f);
        EXPECT_FLOAT_EQ(o.pixelThreshold, 0.3f);
        EXPECT_FLOAT_EQ(o.expandRatio, 1.6f);
        EXPECT_EQ(o.useDirection, 0);
        EXPECT_EQ(o.majorityDirection, 0);
    }
    OcrDetectOptions nan{};
    // NaN is not equal to zero and therefore passes through unchanged. It is not equal to itself
    // either, which is why the check uses isnan.
    nan.pixelThreshold = std::nanf("");
    EXPECT_TRUE(std::isnan(ResolveOcrDetectOptions(&nan, 100).pixelThreshold));
}

TEST(OcrPipelineTest, AutomaticSideLimitFollowsTheLongerSide) {
    struct Case {
        int longSide;
        int limit;
    };
    // The upper bounds are inclusive: 4096 gives 1440 and 4097 gives 1920. At 2048 the caller's
    // own limit of 1000 stays in force.
    const Case cases[] = {{2048, 1000}, {4000, 1440}, {4096, 1440}, {4097, 1920},
                          {5120, 1920}, {6144, 2880}, {8192, 3840}, {8193, 4800}};
    OcrDetectOptions options{};
    options.longSideLimit = 1000;
    options.autoSideLimit = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveOcrDetectOptions(&options, c.longSide).longSideLimit, c.limit)
            << c.longSide;
    }
    // With the automatic choice off, a side of 4000 keeps the caller's 1000 instead of 1440, and a
    // limit of zero takes the default 1920.
    options.autoSideLimit = 0;
    EXPECT_EQ(ResolveOcrDetectOptions(&options, 4000).longSideLimit, 1000);
    options.longSideLimit = 0;
    EXPECT_EQ(ResolveOcrDetectOptions(&options, 4000).longSideLimit, 1920);
}

TEST(OcrPipelineTest, FlatInterfaceRefusesNullAndDamagedInput) {
    EXPECT_FALSE(roncDetect(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(roncGetLen(nullptr), 0);
    EXPECT_EQ(roncGetResult(nullptr), nullptr);
    roncUnInit(nullptr);
    EXPECT_EQ(roncInit2(nullptr, "c", "r", "d", 2, -1), nullptr);
    // GoogleTest allows one capture of standard output at a time, so it has to be fetched before
    // the next one starts.
    testing::internal::CaptureStdout();
    EXPECT_EQ(roncInit2("/nonexistent/det", "/nonexistent/cls", "/nonexistent/rec",
                        "/nonexistent/keys", 2, -1),
              nullptr);
    const std::string missing = testing::internal::GetCapturedStdout();
    // Finding all three names shows that a failed detector does not stop the attempts at the other
    // two. Missing files are logged as -1, damaged blocks in memory further down as 0.
    for (const char* name : {"Det", "Cls", "Rec"}) {
        EXPECT_NE(missing.find(std::string(name) + " load param(-1), model(-1)"), std::string::npos)
            << missing;
    }
    // Damaged network data: every network is attempted, the call returns null.
    const unsigned char damaged[16] = {'S', 'X', 'O', 'M', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStdout();
    EXPECT_EQ(roncInit(damaged, damaged, 0, 230, damaged, damaged, 0, 150, damaged, damaged, 0, 126,
                       "a\nb\n", 2, -1),
              nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Det load param(0), model(0)"), std::string::npos) << out;
    EXPECT_NE(out.find("Cls load param(0), model(0)"), std::string::npos) << out;
    EXPECT_NE(out.find("Rec load param(0), model(0)"), std::string::npos) << out;
}

TEST(OcrPipelineTest, PipelineWithoutNetworksGivesNoBlocksAndLogsItsSteps) {
    OcrLite ocr;
    ocr.initLogger(true, false, false);
    const cv::Mat image(50, 100, CV_8UC3, cv::Scalar(255, 255, 255));
    testing::internal::CaptureStdout();
    const OcrResult result = ocr.detect(image, 30, 1920, 0.5f, 0.3f, 1.6f, false, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.blocks.empty());
    EXPECT_TRUE(result.text.empty());
    // No page-sized picture of the boxes is held when none is saved.
    EXPECT_TRUE(result.boxImage.empty());
    // Padding of 30 on both sides turns 100x50 into 160x110. The width is already a multiple of
    // 32, and the height is cut to 96.
    EXPECT_NE(out.find("ScaleParam(sw:160,sh:110,dw:160,dh:96,"), std::string::npos) << out;
    EXPECT_NE(out.find("=====End detect=====\n"), std::string::npos);
    EXPECT_GE(result.fullDetectTime, result.dbNetTime);
}

TEST(OcrPipelineTest, ResultImageIsTheUnpaddedPageWithItsBoxesAndIsSaved) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/sxocrpipelineXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The folder and file name are joined as plain text, so the folder must end in a slash.
    const std::string base = std::string(folder) + "/";
    ASSERT_TRUE(cv::imwrite(base + "page.png", cv::Mat(50, 100, CV_8UC3, cv::Scalar::all(255))));
    OcrLite ocr;
    ocr.initLogger(false, false, true);
    const OcrResult result =
        ocr.detect(base.c_str(), "page.png", 30, 1920, 0.5f, 0.3f, 1.6f, false, false);
    EXPECT_EQ(result.boxImage.cols, 100);  // cut back to the unpadded area
    EXPECT_EQ(result.boxImage.rows, 50);
    // imread gives an empty image when the file is missing, so the size checks also show that it
    // was written.
    const cv::Mat saved = cv::imread(base + "page.png-result.jpg");
    EXPECT_EQ(saved.cols, 100);
    EXPECT_EQ(saved.rows, 50);
    // rmdir removes only an empty directory, so both files have to go first.
    std::remove((base + "page.png").c_str());
    std::remove((base + "page.png-result.jpg").c_str());
    rmdir(folder);
}
