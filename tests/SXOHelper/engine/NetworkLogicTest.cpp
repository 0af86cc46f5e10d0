// The networks' own logic without inference: normalisation and channel order,
// the recogniser's line width and decoding, its dictionary, the classifier's
// scores and majority, and the detector's tiles.
#include <gtest/gtest.h>

#include "AngleNet.h"
#include "CrnnNet.h"
#include "DbNet.h"
#include "OnnxNet.h"

// Checks the arithmetic around the networks against small tables of worked values. The network
// objects are built without loading a model, so results come from constants, image sizes and
// hand-made score arrays. The tests follow the path of a text line: pixels become a normalised
// input, a line image gets a width and a bucket, scores become text through the dictionary, part
// directions are levelled by majority, and a long side is split into tiles. Dictionary loading has
// to come before decoding, because class numbers index its entries.
TEST(NetworkLogicTest, InputKeepsTheImageChannelOrderAndNormalisesPerChannel) {
    DbNet det;
    const float expectedMean[3] = {123.675f, 116.28f, 103.53f};
    const float expectedScale[3] = {0.017124753f, 0.017507004f, 0.017429193f};
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(det.pixelMean[c], expectedMean[c]);
        EXPECT_FLOAT_EQ(det.pixelScale[c], expectedScale[c]);
    }
    AngleNet cls;
    CrnnNet rec;
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(cls.pixelMean[c], 127.5f);
        EXPECT_FLOAT_EQ(cls.pixelScale[c], 0.007843138f);
        EXPECT_FLOAT_EQ(rec.pixelMean[c], 127.5f);
        EXPECT_FLOAT_EQ(rec.pixelScale[c], 0.007843138f);
    }
    EXPECT_EQ(cls.inputWidth, 192);
    EXPECT_EQ(cls.inputHeight, 48);

    // A BGR pixel (10, 200, 255): plane 0 is blue, no swap; padded columns are 0.
    const cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(10, 200, 255));
    // The last argument is the input width. The image has one column, so columns 1 and 2 of the
    // result are padding, and reading index 2 below relies on the width check first.
    const cv::Mat input = OnnxNet::makeInput(pixel, det.pixelMean, det.pixelScale, 3);
    ASSERT_EQ(input.size[3], 3);
    // Plane 0 gives (10 - 123.675) * 0.017124753, about -1.947. A red and blue swap would put 255
    // here and turn the value positive.
    EXPECT_FLOAT_EQ(input.ptr<float>(0, 0)[0], (10 - 123.675f) * det.pixelScale[0]);
    EXPECT_FLOAT_EQ(input.ptr<float>(0, 1)[0], (200 - 116.28f) * det.pixelScale[1]);
    EXPECT_FLOAT_EQ(input.ptr<float>(0, 2)[0], (255 - 103.53f) * det.pixelScale[2]);
    EXPECT_FLOAT_EQ(input.ptr<float>(0, 2)[2], 0.f);
}

TEST(NetworkLogicTest, LineWidthFollowsTheAspectRatio) {
    struct Case {
        int cols, rows, width, bucket;
    };
    const Case cases[] = {
        {100, 20, 240, 320},   {33, 7, 227, 320},     {200, 20, 480, 640},
        {1000, 149, 322, 384}, {1000, 130, 369, 480}, {7, 48, 7, 320},
        {640, 48, 640, 800},   {700, 48, 700, 800},   {2000, 30, 3200, 3840},
    };
    for (const Case& c : cases) {
        // The width is cols * 48 / rows. Below 320 a fraction rounds up: 33 * 48 / 7 = 226.29
        // gives 227. Above 320 it is cut: 1000 * 48 / 149 = 322.15 gives 322.
        const int width = CrnnNet::lineWidth(c.cols, c.rows, 48, 320);
        EXPECT_EQ(width, c.width) << c.cols << "x" << c.rows;
        // A width that equals a step moves on to the next one: 369 goes into bucket 480, but a
        // width of 480 goes into 640.
        EXPECT_EQ(CrnnNet::bucketWidth(width, 320), c.bucket) << c.cols << "x" << c.rows;
    }
}

TEST(NetworkLogicTest, DictionaryFormAndEntryCount) {
    struct Case {
        std::string text;
        size_t entries;
        std::string first, last;
    };
    const Case cases[] = {
        {"a\nb\nc\n", 4, "a", " "},
        {"a\nb\nc", 4, "a", " "},  // the last line without a line end still counts
        {"a\r\nb\n", 3, "a\r", " "},
        {"", 1, " ", " "},
    };
    for (const Case& c : cases) {
        CrnnNet rec;
        rec.loadDictionary(c.text);
        // The count is the number of lines plus one for the closing " ". It has to be fatal on a
        // mismatch, since front() and back() are undefined on an empty list.
        ASSERT_EQ(rec.keys().size(), c.entries) << c.text;
        EXPECT_EQ(rec.keys().front(), c.first);
        EXPECT_EQ(rec.keys().back(), c.last);
    }
    std::string big;
    for (int i = 0; i < 7643; ++i) {
        big += "x\n";
    }
    CrnnNet rec;
    // With 7643 lines the count is still lines plus one, but the first entry is now the empty
    // string instead of "x".
    rec.loadDictionary(big);
    EXPECT_EQ(rec.keys().size(), 7644u);
    EXPECT_EQ(rec.keys().front(), "");
}

TEST(NetworkLogicTest, GreedyDecodingCollapsesRepeatsAndSkipsBlanks) {
    CrnnNet rec;
    rec.loadDictionary("a\nb\nc\nd\ne\nf");  // 6 lines + " " = 7 entries, classes 0..7
    const int classes = 9;                   // class 8 lies beyond the dictionary
    // Builds one row of class scores per step. The chosen class gets 0.5 plus 0.01 per step index,
    // so a score in the result tells which step it came from.
    auto steps = [classes](std::vector<int> best) {
        std::vector<float> values(best.size() * classes, 0.01f);
        for (size_t i = 0; i < best.size(); ++i) {
            values[i * classes + size_t(best[i])] = 0.5f + 0.01f * float(i);
        }
        return values;
    };
    // Class 0 is the blank and class k reads entry k - 1, so 5 is "e" and 3 is "c". The second 5
    // merges with the first, while the blank lets the third 5 count again: "eec".
    const TextLine line = rec.scoreToTextLine(steps({5, 5, 0, 5, 3}), 5, classes);
    EXPECT_EQ(line.text, "eec");
    ASSERT_EQ(line.textScores.size(), 3u);
    // A merged run keeps the score of its first step, 0.5 and not 0.51. The next "e" comes from
    // step 3, hence 0.53.
    EXPECT_FLOAT_EQ(line.textScores[0], 0.5f);
    EXPECT_FLOAT_EQ(line.textScores[1], 0.53f);
    // Class 8 adds no text but still separates its neighbours, so the two 2s do not merge. Class 7
    // in the next check is the last entry, the space.
    EXPECT_EQ(rec.scoreToTextLine(steps({2, 8, 2}), 3, classes).text, "bb");
    EXPECT_EQ(rec.scoreToTextLine(steps({7}), 1, classes).text, " ");
    // The first maximum wins a tie.
    std::vector<float> tie(classes, 0.f);
    tie[1] = tie[2] = 0.9f;
    EXPECT_EQ(rec.scoreToTextLine(tie, 1, classes).text, "a");
    std::vector<cv::Mat> none;
    EXPECT_TRUE(rec.getTextLines(none, 48, 320).empty());
}

TEST(NetworkLogicTest, ClassifierScoresAndMajority) {
    struct Case {
        std::vector<float> scores;
        int index;
        float score;
    };
    // Equal scores go to the lower index. With two negative scores the result is index 0 with
    // score 0, not -1.
    const Case cases[] = {{{0.3f, 0.7f}, 1, 0.7f}, {{0.5f, 0.5f}, 0, 0.5f}, {{-1.f, -2.f}, 0, 0.f}};
    for (const Case& c : cases) {
        const Angle angle = scoreToAngle(c.scores);
        EXPECT_EQ(angle.index, c.index);
        EXPECT_FLOAT_EQ(angle.score, c.score);
    }
    auto majority = [](std::vector<int> indexes) {
        std::vector<Angle> angles;
        for (int index : indexes) {
            Angle angle;
            angle.index = index;
            // Scores run 0.25, 0.5 and so on by position, so a score copied from another part
            // would show.
            angle.score = 0.25f * float(angles.size() + 1);
            angles.push_back(angle);
        }
        applyMajorityDirection(angles);
        return angles;
    };
    for (const Angle& a : majority({1, 0, 0})) {
        EXPECT_EQ(a.index, 0);
    }
    const std::vector<Angle> tie = majority({1, 0});
    EXPECT_EQ(tie[0].index, 1);
    EXPECT_EQ(tie[1].index, 1);
    EXPECT_FLOAT_EQ(tie[1].score, 0.5f);  // scores stay each part's own

    AngleNet cls;
    std::vector<cv::Mat> parts(2, cv::Mat(10, 30, CV_8UC3, cv::Scalar(0, 0, 0)));
    // With the fourth argument false the parts get index -1 and score 0, and the majority step
    // requested by the fifth does not turn that into a direction.
    for (const Angle& a : cls.getAngles(parts, nullptr, nullptr, false, true)) {
        EXPECT_EQ(a.index, -1);
        EXPECT_EQ(a.score, 0.f);
    }
    std::vector<cv::Mat> empty;
    EXPECT_TRUE(cls.getAngles(empty, nullptr, nullptr, true, true).empty());
}

TEST(NetworkLogicTest, DetectorTilesCoverTheInputAndKeepContextAtEveryCut) {
    struct Case {
        int length, side, overlap;
        size_t tiles;
    };
    // Neighbouring tiles advance by at most 512 - 64 = 448 pixels. Two tiles therefore reach 2 *
    // 448 + 64 = 960, and 1312 needs three: (1312 - 64) / 448 = 2.79, rounded up.
    const Case cases[] = {
        {256, 512, 64, 1}, {512, 512, 64, 1},  {513, 512, 64, 2},
        {960, 512, 64, 2}, {1312, 512, 64, 3}, {4000, 512, 64, 9},
    };
    for (const Case& c : cases) {
        const std::vector<TileSpan> spans = detectorTileSpans(c.length, c.side, c.overlap);
        ASSERT_EQ(spans.size(), c.tiles) << c.length;
        int covered = 0;
        for (const TileSpan& s : spans) {
            // An input shorter than the side gets one tile of its own length, 256 in the first
            // case.
            const int size = std::min(c.length, c.side);
            EXPECT_EQ(s.keepBegin, covered) << c.length;  // kept parts join without gap
            EXPECT_GE(s.start, 0);
            EXPECT_LE(s.start + size, c.length);  // every tile has the same size, inside
            EXPECT_LT(s.keepBegin, s.keepEnd);
            // A kept pixel lies at least half the overlap from a cut of its tile.
            if (s.start > 0) {
                // A start above 0 means the tile begins at a cut, so 64 / 2 = 32 pixels of context
                // are required there. The outer edges of the input need no such margin.
                EXPECT_GE(s.keepBegin - s.start, c.overlap / 2) << c.length;
            }
            if (s.start + size < c.length) {
                EXPECT_GE(s.start + size - s.keepEnd, c.overlap / 2) << c.length;
            }
            covered = s.keepEnd;
        }
        EXPECT_EQ(covered, c.length);
    }
}
