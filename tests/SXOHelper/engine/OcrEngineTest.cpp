// The OCR engine with its compiled-in networks on images rendered in the test:
// English, Chinese, mixed lines, a page turned by 180 degrees, a page large enough
// for the detector to run in tiles, the recogniser's one-thread form, and the kept text.
#include <gtest/gtest.h>

#include "OcrLiteApi.h"
#include "OcrModels.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {

QByteArray Dictionary() {
    QFile file(":/modelcpp/dict/chs.txt");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The recogniser's second block: its one-thread form, as the helper passes it.
OcrHandle CreateEngine(const unsigned char* recOneThread = EmbeddedOcrModels().recOneThread) {
    const OcrModelBlocks& m = EmbeddedOcrModels();
    const QByteArray dictionary = Dictionary();
    return roncInit(m.det, m.det, 0, 230, m.cls, m.cls, 0, 150, m.rec, recOneThread, 0, 126,
                    dictionary.constData(), 4, -1);
}

// Renders the lines black on white as a PNG (turned by 180 degrees on request).
QByteArray Render(const QStringList& lines, bool turned = false) {
    const QString path = sxtest::MakeTempDir("ocr-render") + "/text.png";
    QProcess render;
    render.start(SX_OCR_RENDER_TEXT, QStringList{path, turned ? "180" : "0"} + lines);
    EXPECT_TRUE(render.waitForFinished(30000));
    EXPECT_EQ(render.exitCode(), 0);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OcrEngineTest : public testing::Test {
protected:
    void SetUp() override {
        engine = CreateEngine();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override { roncUnInit(engine); }

    std::string Read(const QByteArray& png, bool useDirection = false) {
        return ReadWith(engine, png, useDirection);
    }

    static std::string ReadWith(OcrHandle handle, const QByteArray& png, bool useDirection) {
        OcrDetectOptions options{};
        options.useDirection = useDirection ? 1 : 0;
        const auto* data = reinterpret_cast<const unsigned char*>(png.constData());
        if (!roncDetect(handle, data, png.size(), &options)) {
            return "<no text>";
        }
        return std::string(roncGetResult(handle), size_t(roncGetLen(handle)));
    }

    OcrHandle engine = nullptr;
};

}  // namespace

TEST_F(OcrEngineTest, DictionaryResourceHoldsTheRecogniserEntries) {
    EXPECT_EQ(Dictionary().count('\n') + 1, 6623);
}

TEST_F(OcrEngineTest, ReadsEnglishChineseAndMixedLines) {
    EXPECT_EQ(Read(Render({"Hello World 2026"})), "Hello World 2026");
    EXPECT_EQ(Read(Render({QString::fromUtf8("今天天气很好")})), "今天天气很好");
    const QStringList mixed = {"Serlix 1.0", QString::fromUtf8("全文搜索工具"),
                               QString::fromUtf8("OCR识别测试")};
    EXPECT_EQ(Read(Render(mixed)), "Serlix 1.0\n全文搜索工具\nOCR识别测试");
}

TEST_F(OcrEngineTest, ReadsEveryLineOfAPageDetectedInTiles) {
    // About 1100 pixels high: the detector runs it in tiles, and some lines cross
    // a cut between two tiles. Read after a small image, so the detector also
    // changes its input size.
    ASSERT_EQ(Read(Render({"Hello World 2026"})), "Hello World 2026");
    const QStringList six = {"Hello World 2026",
                             QString::fromUtf8("今天天气很好"),
                             "Serlix 1.0",
                             QString::fromUtf8("全文搜索工具"),
                             QString::fromUtf8("OCR识别测试"),
                             QString::fromUtf8("中文文本")};
    const QStringList page = six + six;
    EXPECT_EQ(Read(Render(page)), page.join('\n').toStdString());
}

TEST_F(OcrEngineTest, OneThreadFormOfTheRecogniserReadsLikeTheWholeNetwork) {
    // Lines of a page are read in parallel with the one-thread form; an engine
    // given the whole network twice uses it for them instead.
    const QStringList page = {
        "Invoice 4711 dated March 3", QString::fromUtf8("全文搜索工具可以快速找到"),
        "The quick brown fox jumps", QString::fromUtf8("图片和扫描文档的文字"), "Serlix 1.0"};
    OcrHandle whole = CreateEngine(EmbeddedOcrModels().rec);
    ASSERT_NE(whole, nullptr);
    const QByteArray png = Render(page);
    EXPECT_EQ(Read(png), ReadWith(whole, png, false));
    roncUnInit(whole);
    // A second block of another input width is refused.
    EXPECT_EQ(CreateEngine(EmbeddedOcrModels().cls), nullptr);
}

TEST_F(OcrEngineTest, ReadsAPageTurnedBy180Degrees) {
    const QStringList lines = {"Hello World 2026", QString::fromUtf8("今天天气很好")};
    // Lines come out in the turned page's order, first line first.
    EXPECT_EQ(Read(Render(lines, true), true), "Hello World 2026\n今天天气很好");
    // Upright text stays upright with the classifier on.
    EXPECT_EQ(Read(Render(lines), true), "Hello World 2026\n今天天气很好");
}

TEST_F(OcrEngineTest, KeepsTheLastTextWhenAnImageHasNoneOrDoesNotDecode) {
    const std::string first = Read(Render({QString::fromUtf8("中文文本")}));
    ASSERT_EQ(first, "中文文本");
    EXPECT_EQ(roncGetLen(engine), 12);  // bytes of UTF-8, not characters

    const QByteArray blank = Render({" "});
    EXPECT_FALSE(roncDetect(engine, reinterpret_cast<const unsigned char*>(blank.constData()),
                            blank.size(), nullptr));
    const unsigned char garbage[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(roncDetect(engine, garbage, sizeof(garbage), nullptr));
    EXPECT_FALSE(roncDetect(engine, garbage, 0, nullptr));
    EXPECT_EQ(std::string(roncGetResult(engine)), first);
}
