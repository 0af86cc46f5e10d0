// The real OCR helper with its real networks, called by document text access's
// OCR client: English, Chinese and mixed multi-line images, the same image turned
// 180 degrees, an image-only PDF with the blank-fifth-page rule, and images
// declaring a billion pixels within bounded memory.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "OcrTestFiles.h"
#include "PeakMemory.h"
#include "QtPrinters.h"
#include "RpcClientSxOcr.h"
#include "TestEnvironment.h"

namespace {

const QStringList kEnglish{"Serlix finds every word in your files"};
const QStringList kChinese{"桌面全文搜索系统"};
const QStringList kMixed{"Invoice 2024 发票", "Total 128 元", "Thank you 谢谢"};

// Levenshtein distance over characters (QString) or words (QStringList).
template <class Sequence>
int EditDistance(const Sequence& a, const Sequence& b) {
    std::vector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The words of a text as a search tool splits them: at white space and around
// each CJK character (Chinese needs no spaces, so none are expected there).
QStringList Words(const QString& text) {
    QString spaced;
    for (const QChar c : text) {
        const bool cjk = c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF;
        spaced += cjk ? QString(' ') + c + ' ' : QString(c);
    }
    return spaced.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// Recognition is near, not always exact: at most one character in eight and one
// word in four may differ. Words are compared as separated, so Latin words read
// glued together (a lost word space) count as faults.
void ExpectReads(const QString& text, const QStringList& lines) {
    const QString got = QString(text).remove(QRegularExpression("\\s"));
    const QString want = lines.join("").remove(QRegularExpression("\\s"));
    EXPECT_LE(EditDistance(got, want), std::max(1, static_cast<int>(want.size()) / 8))
        << "read: " << text.toStdString() << "\nwant: " << lines.join("\n").toStdString();
    const QStringList wantWords = Words(lines.join("\n"));
    EXPECT_LE(EditDistance(Words(text), wantWords), std::max(1, int(wantWords.size()) / 4))
        << "read: " << text.toStdString() << "\nwant: " << lines.join("\n").toStdString();
    EXPECT_EQ(text.split('\n', Qt::SkipEmptyParts).size(), lines.size()) << text.toStdString();
}

class RealHelper : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("SX_OCR_HELPER_PROGRAM", SX_OCR_HELPER_BUILT);
        // A helper the client starts outlives us unless told to go; this is the
        // safety net should a test fail before it asks.
        qputenv("SX_OCR_IDLE_CHECK_MS", "1000");
        qputenv("SX_OCR_IDLE_LIMIT_MS", "60000");
        m_dir = sxtest::MakeTempDir("docs");
    }
    void TearDown() override { ocrtest::Call("Exit"); }

    QString Render(const QString& name, const QStringList& lines, bool turned = false) {
        const QString path = m_dir + "/" + name;
        EXPECT_TRUE(ocrtest::RenderText(path, lines, turned)) << name.toStdString();
        return path;
    }
    QVariantMap Read(const QString& path) {
        CRpcClientSxOcr client;
        EXPECT_TRUE(client.Connect("SXRpcServer.OCR", true));
        return client.GetTextFromFile(path);
    }

    QString m_dir;
};

TEST_F(RealHelper, ReadsEnglishChineseAndMixedLines) {
    struct Case {
        const char* name;
        QStringList lines;
        bool turned;
    };
    const Case kCases[] = {
        {"english.png", kEnglish, false},
        {"chinese.png", kChinese, false},
        {"mixed.png", kMixed, false},
        {"mixed-turned.png", kMixed, true},
    };
    for (const Case& c : kCases) {
        const QVariantMap answer = Read(Render(c.name, c.lines, c.turned));
        ASSERT_EQ(answer.keys(), QStringList{"1"}) << c.name;
        ExpectReads(answer["1"].toString(), c.lines);
    }
}

TEST_F(RealHelper, ReadsThePagesOfAnImageOnlyPdfUpToABlankFifthPage) {
    const QString english = Render("english.png", kEnglish);
    const QString chinese = Render("chinese.png", kChinese);
    const QString mixed = Render("mixed.png", kMixed);
    const QString blank = Render("blank.png", {" "});
    const QString pdf = m_dir + "/scan.pdf";
    ASSERT_TRUE(ocrtest::MakePdf(pdf, {english, chinese, mixed, blank, blank, english}));
    const QVariantMap pages = Read(pdf);
    ASSERT_EQ(pages.keys(), (QStringList{"1", "2", "3", "4", "5"}));
    ExpectReads(pages["1"].toString(), kEnglish);
    ExpectReads(pages["2"].toString(), kChinese);
    ExpectReads(pages["3"].toString(), kMixed);
    EXPECT_EQ(pages["4"], QVariant(""));
    EXPECT_EQ(pages["5"], QVariant(""));
}

// The helper's peak memory is its own: it runs as this test's child. A PNG and a
// JPEG of 32000 x 32000 pixels (1 MB files, 3 GB each decoded whole) cost the
// helper little and little time: the PNG is not recognised, the JPEG at 1/8 of
// its size; a good image after them still reads.
TEST_F(RealHelper, ImagesDeclaringABillionPixelsCostTheHelperLittle) {
    const std::unique_ptr<QProcess> helper =
        ocrtest::StartHelper(SX_OCR_HELPER_BUILT, QProcessEnvironment());
    ASSERT_EQ(helper->state(), QProcess::Running);
    const QString png = m_dir + "/huge.png";
    const QString jpeg = m_dir + "/huge.jpg";
    ASSERT_TRUE(sxtest::WriteFile(png, sxtest::BlackPng(32000, 32000)));
    ASSERT_TRUE(sxtest::WriteFile(jpeg, sxtest::Jpeg(32000, 32000)));
    const QString english = Render("english.png", kEnglish);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Read(png), (QVariantMap{{"1", ""}}));
    EXPECT_EQ(Read(jpeg).keys(), QStringList{"1"});  // a grey picture: no text
    const QVariantMap good = Read(english);
    ASSERT_EQ(good.keys(), QStringList{"1"});
    ExpectReads(good["1"].toString(), kEnglish);
    EXPECT_LT(timer.elapsed(), 120000);
    const qint64 peak = sxtest::PeakResidentBytes(helper->processId());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, qint64(600) << 20);
    ocrtest::Call("Exit");
    EXPECT_TRUE(helper->waitForFinished(30000));
}

}  // namespace
