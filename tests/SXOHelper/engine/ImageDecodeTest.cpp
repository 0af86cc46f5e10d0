// The bounded decode of images for recognition: the header agrees with what the
// decoder makes of every format it reads, the reduction chosen for each size and
// kind of image, and images declaring a billion pixels cost next to no memory
// (refused, or a sequential JPEG decoded at 1/8), with one log line each.
#include "ImageDecode.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "ImageFixtures.h"
#include "PeakMemory.h"
#include "StdoutCapture.h"

namespace {

// Tests of DecodeImageForOcr and of the decision it depends on: images are built in memory,
// CImageHeader reads their size, and DecodeReduction turns that header into a scale or a refusal.
// One test compares header and decoder on small pictures, one checks the chosen reduction alone,
// and one measures the peak memory and log output of real decodes. The last covers ordinary images
// and empty input. Data and HeaderOf adapt a QByteArray without copying it, so the array must
// outlive the pointer Data returns.
const unsigned char* Data(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

CImageHeader HeaderOf(const QByteArray& bytes) {
    return CImageHeader::FromBytes(bytes.constData(), bytes.size());
}

constexpr qint64 kMiB = 1 << 20;

TEST(ImageDecode, TheHeaderAgreesWithTheDecoderForEveryFormatItReads) {
    // Mat takes rows first, so this is 137 wide and 83 high; unequal sides expose swapped
    // dimensions.
    cv::Mat picture(83, 137, CV_8UC3, cv::Scalar(40, 120, 200));
    picture(cv::Rect(5, 5, 10, 10)).setTo(cv::Scalar(255, 255, 255));
    const char* const kExtensions[] = {".png", ".jpg", ".bmp", ".tiff", ".webp", ".jp2",
                                       ".ppm", ".pgm", ".pam", ".ras",  ".hdr"};
    for (const char* extension : kExtensions) {
        std::vector<uchar> encoded;
        cv::Mat grey;
        cv::extractChannel(picture, grey, 0);
        // PGM holds a single grey channel, so it gets the one-channel picture; the decoded result
        // must still have three channels.
        const bool greyOnly = QByteArray(extension) == ".pgm";
        ASSERT_TRUE(cv::imencode(extension, greyOnly ? grey : picture, encoded)) << extension;
        const QByteArray bytes(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
        const CImageHeader header = HeaderOf(bytes);
        EXPECT_TRUE(header.FitsPixelBudget()) << extension;
        EXPECT_EQ(header.Width(), 137) << extension;
        EXPECT_EQ(header.Height(), 83) << extension;
        const cv::Mat decoded = DecodeImageForOcr(Data(bytes), size_t(bytes.size()));
        EXPECT_EQ(decoded.cols, 137) << extension;
        EXPECT_EQ(decoded.rows, 83) << extension;
        EXPECT_EQ(decoded.type(), CV_8UC3) << extension;
    }
}

TEST(ImageDecode, LargeImagesAreReducedOnlyWhenTheDecoderReadsThemInBands) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // The divisor for each side, with 1 for full size and 0 for refused. The budget is
        // 40000000 pixels, and exactly 40 MP still fits. At 12000 x 12000, halving both sides
        // leaves 36 MP, so 2 is enough; 20000 x 20000 would leave 100 MP at 2 but 25 MP at 4. At
        // 65500 x 65500 even 1/8 leaves about 67 MP, hence 0.
        int reduction;
    };
    const Case kCases[] = {
        {"jpeg of 40 MP", sxtest::Jpeg(8000, 5000), 1},
        {"jpeg of 144 MP", sxtest::Jpeg(12000, 12000), 2},
        {"jpeg of 400 MP", sxtest::Jpeg(20000, 20000), 4},
        {"jpeg of 1 GP", sxtest::Jpeg(32000, 32000), 8},
        {"jpeg of 4 GP: too large even at 1/8", sxtest::Jpeg(65500, 65500), 0},
        {"progressive jpeg of 1 GP", sxtest::ProgressiveJpeg(32000, 32000), 0},
        {"png of 40 MP", sxtest::BlackPng(8000, 5000), 1},
        {"png of 1 GP", sxtest::BlackPng(32000, 32000), 0},
        {"bmp of 900 MP", sxtest::BmpHeader(30000, 30000), 0},
        {"no image", QByteArray("not an image at all"), 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(DecodeReduction(HeaderOf(c.bytes)), c.reduction) << c.name;
    }
}

TEST(ImageDecode, ABillionPixelsCostNextToNoMemory) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int width;  // of the picture decoded; 0 when refused
        qint64 maxGrowth;
    };
    // All inputs are built before the first measurement, so making them does not count as growth
    // of the decode.
    const Case kCases[] = {
        {"png", sxtest::BlackPng(32000, 32000), 0, 16 * kMiB},
        {"bmp", sxtest::BmpHeader(32000, 32000), 0, 16 * kMiB},
        {"progressive jpeg", sxtest::ProgressiveJpeg(32000, 32000), 0, 16 * kMiB},
        // 4000 x 4000 colour pixels are 48 MB; the whole picture would be 3 GB.
        {"sequential jpeg", sxtest::Jpeg(32000, 32000), 4000, 100 * kMiB},
    };
    for (const Case& c : kCases) {
        // The peak is reset for each case before the baseline is read; otherwise an earlier,
        // higher peak would hide this decode's growth.
        ASSERT_TRUE(sxtest::ResetPeakResident());
        const qint64 before = sxtest::PeakResidentBytes();
        QElapsedTimer timer;
        timer.start();
        // A fresh capture per case keeps the count below to this decode's own lines.
        sxtest::StdoutCapture log;
        const cv::Mat decoded = DecodeImageForOcr(Data(c.bytes), size_t(c.bytes.size()));
        EXPECT_LT(timer.elapsed(), 30000) << c.name;
        EXPECT_LT(sxtest::PeakResidentBytes() - before, c.maxGrowth) << c.name;
        // A refused image comes back as an empty Mat, whose cols is 0.
        EXPECT_EQ(decoded.cols, c.width) << c.name;
        // The line is expected for the reduced JPEG as well as for the refused images.
        EXPECT_EQ(log.LinesContaining("32000x32000 has more than 40000000 pixels").size(), 1)
            << c.name;
    }
}

TEST(ImageDecode, ImagesWithinTheBudgetDecodeAsBefore) {
    const QByteArray jpeg = sxtest::Jpeg(640, 480);
    const cv::Mat grey = DecodeImageForOcr(Data(jpeg), size_t(jpeg.size()));
    ASSERT_EQ(grey.cols, 640);
    EXPECT_EQ(grey.rows, 480);
    // The last pixel shows that the picture was decoded to its end; the tolerance of 2 allows for
    // JPEG loss.
    EXPECT_NEAR(grey.at<cv::Vec3b>(479, 639)[0], 128, 2);
    const QByteArray png = sxtest::BlackPng(64, 32);
    const cv::Mat black = DecodeImageForOcr(Data(png), size_t(png.size()));
    ASSERT_EQ(black.cols, 64);
    // countNonZero accepts one channel only, so reshape(1) views the 64 x 32 colour pixels as 192
    // x 32 single values.
    EXPECT_EQ(cv::countNonZero(black.reshape(1)), 0);
    // Capturing starts here so that only the two calls with no input are held to logging nothing.
    sxtest::StdoutCapture log;
    EXPECT_TRUE(DecodeImageForOcr(Data(jpeg), 0).empty());
    EXPECT_TRUE(DecodeImageForOcr(nullptr, 10).empty());
    EXPECT_TRUE(log.Lines().isEmpty());
}

}  // namespace
