// Extraction through the extractor programs, run for real: the stand-ins of
// fakes/ are started as child processes with segments of the real size, and their
// answers go through the acceptance, fall-back and clean-up rules; images and PDFs
// without text go to a stand-in OCR helper; a FIFO or folder in a document's
// place is refused before any program runs; a huge mind map or image costs
// this process no more than its first bytes. Program paths and waits are read once
// per process, which is one test (CTest runs each test in its own process).
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "QtPrinters.h"

#include "DocFile.h"
#include "DocFilePrivate.h"
#include "DocTestSupport.h"
#include "FifoTrap.h"
#include "ImageFixtures.h"
#include "OcrHelperProcess.h"
#include "PeakMemory.h"
#include "TestEnvironment.h"

namespace {

using doctest::FakeProgram;
using doctest::WriteDoc;

// Filler that reads as no text, so only the stand-in's answer counts.
QByteArray Binary(int size) {
    // Each byte is (131 i + 7) mod 256, which begins 7, 138, 13. As 131 is odd, any 256 bytes in a
    // row hold every value once. The pattern is the same in each run, so sizes and outcomes are
    // repeatable.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + 7) % 256);
    }
    return bytes;
}

class DocExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        m_runLog = sxtest::TestRoot() + "/extractor-runs.log";
        m_ocrLog = sxtest::TestRoot() + "/ocr.log";
        qputenv("FAKE_EXTRACTOR_LOG", m_runLog.toUtf8());
        qputenv("FAKE_OCR_LOG", m_ocrLog.toUtf8());
        qputenv("FAKE_OCR_IDLE_MS", "20000");
        qputenv("SX_OCR_HELPER_PROGRAM", FakeProgram("fake_sxohelper").toUtf8());
    }
    // The OCR helper can outlive the request it answered, so it is ended through its log before
    // the next test. The segment check then holds after every test, including those where an
    // extractor crashed, hung or answered garbage.
    void TearDown() override {
        doctest::EndLoggedHelpers(m_ocrLog);
        EXPECT_EQ(doctest::LeftSegments(), QStringList());
    }

    // Must be called before the test's first document, because the values are read once and a
    // later call would change nothing. Office is the program for office types, special the one for
    // all others and for the fall-back. Tests with a hanging program pass a short wait.
    void Use(const char* office, const char* special, int finishWaitMs = 30000) {
        qputenv("SX_DOCTEXT_PROGRAM", FakeProgram(office).toUtf8());
        qputenv("SX_FORMATHELPER_PROGRAM", FakeProgram(special).toUtf8());
        qputenv("SX_EXTRACT_FINISH_WAIT_MS", QByteArray::number(finishWaitMs));
    }
    // A document of size bytes whose stand-in answer is answer.
    QString Doc(const QString& name, const QByteArray& answer, int size = 200) {
        // The answer lies next to the document under its full name plus .answer, for example
        // report.docx.answer.
        WriteDoc(name + ".answer", answer);
        return WriteDoc(name, Binary(size));
    }
    // The programs run so far, in order ("fake_extractor_echo"...).
    QStringList Runs() const {
        // Each log line starts with the program's name followed by its process id, and only the
        // name is kept. Two runs of one program give two entries, so the size also counts runs.
        QStringList names;
        for (const QString& line : doctest::ReadLines(m_runLog)) {
            names << line.section(' ', 0, 0);
        }
        return names;
    }
    // Keeps only the lines that log a request, in the form "request <path>", and drops whatever
    // else the helper logs.
    QStringList OcrRequests() const {
        return doctest::ReadLines(m_ocrLog).filter(QRegularExpression("^request "));
    }

    QString m_runLog;
    QString m_ocrLog;
};

TEST_F(DocExtraction, AnOfficeDocumentGoesToTheOfficeExtractor) {
    Use("fake_extractor_echo", "fake_extractor_garbage");
    CDocFile doc(Doc("report.docx", "  Office words\n"));
    // The argument says whether a document may be sent to OCR for want of text. It makes no
    // difference here, as the extractor's answer is good.
    EXPECT_EQ(doc.ExtractText(true), 1);
    EXPECT_EQ(doc.GetText(), "Office words");
    EXPECT_EQ(Runs(), QStringList{"fake_extractor_echo"});
    EXPECT_EQ(doc.ExtractText(true), 1);  // the flow ran once
    EXPECT_EQ(Runs().size(), 1);
}

TEST_F(DocExtraction, ACrashingOfficeExtractorFallsToTheSpecialOne) {
    Use("fake_extractor_crash", "fake_extractor_echo");
    CDocFile doc(Doc("sheet.xlsx", "from the special extractor"));
    EXPECT_EQ(doc.ExtractText(false), 1);
    EXPECT_EQ(doc.GetText(), "from the special extractor");
    // The order matters: the office program is tried first, and the special one only after it has
    // failed.
    EXPECT_EQ(Runs(), (QStringList{"fake_extractor_crash", "fake_extractor_echo"}));
}

TEST_F(DocExtraction, GarbageAnswersAreIgnored) {
    Use("fake_extractor_garbage", "fake_extractor_garbage");
    CDocFile doc(Doc("slides.pptx", "never read"));
    EXPECT_EQ(doc.ExtractText(true), 0);
    EXPECT_TRUE(doc.GetText().isEmpty());
    EXPECT_EQ(Runs(), (QStringList{"fake_extractor_garbage", "fake_extractor_garbage"}));
}

TEST_F(DocExtraction, ADocThatIsPlainTextIsReadWhenTheExtractorGivesNothing) {
    // The special extractor would answer if it were asked. The run list below shows that it is
    // not, because the file's own text is tried before it.
    Use("fake_extractor_garbage", "fake_extractor_echo");
    // The four line ends in the middle become two, and the last one is trimmed, so text read
    // directly is cleaned like an extractor's answer.
    const QByteArray text = "An old letter saved as .doc,\n\n\n\nbut it is plain text after all.\n";
    CDocFile doc(WriteDoc("letter.doc", text));
    EXPECT_EQ(doc.ExtractText(false), 1);
    EXPECT_EQ(doc.GetText(), "An old letter saved as .doc,\n\nbut it is plain text after all.");
    EXPECT_EQ(Runs(), QStringList{"fake_extractor_garbage"});
}

TEST_F(DocExtraction, AHangingExtractorIsKilledAtItsDeadline) {
    // A PDF goes to the special extractor, so the hanging program takes that place and the working
    // one must stay unused.
    Use("fake_extractor_echo", "fake_extractor_hang", 700);
    CDocFile doc(Doc("stuck.pdf", "never written"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(doc.ExtractText(false), 0);
    // The lower bound shows that the full wait was granted. The upper one lies well below the
    // default of 30 seconds, so the test would notice if the 700 ms were not used.
    EXPECT_GE(timer.elapsed(), 700);
    EXPECT_LT(timer.elapsed(), 10000);
    const QStringList runs = doctest::ReadLines(m_runLog);
    ASSERT_EQ(runs.size(), 1);  // a special type never goes to the office extractor
    EXPECT_TRUE(runs.first().startsWith("fake_extractor_hang "));
    // The second word of the log line is the process id. Giving up the wait is not enough; the
    // program itself must be gone.
    EXPECT_FALSE(IsPidAlive(runs.first().section(' ', 1, 1).toLongLong()));
}

TEST_F(DocExtraction, OtherDocumentsGoToTheSpecialExtractorOnly) {
    // The office place holds a crashing program, so any wrong routing would show up in the run
    // list.
    Use("fake_extractor_crash", "fake_extractor_echo");
    CDocFile unknown(Doc("blob.unknownext", "found in a binary"));
    EXPECT_EQ(unknown.ExtractText(true), 1);
    EXPECT_EQ(unknown.GetText(), "found in a binary");
    // Text named as an image: not an image, so an extractor reads it.
    CDocFile picture(
        WriteDoc("fake.png",
                 "words in a file that only claims to be a picture, long enough for a program\n"));
    EXPECT_EQ(picture.ExtractText(true), 1);
    EXPECT_EQ(picture.GetText(),
              "words in a file that only claims to be a picture, long enough for a program");
    EXPECT_EQ(Runs(), (QStringList{"fake_extractor_echo", "fake_extractor_echo"}));
}

TEST_F(DocExtraction, AnswersAreCleaned) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    struct Case {
        const char* name;
        QByteArray answer;
        QString text;
    };
    // Five line ends in a row shrink to two, while two stay as they are. In the second case the
    // pair of bad bytes becomes one space and the last bad byte a space that trimming removes. The
    // literals are split because a hex escape would otherwise take in the b that follows. The
    // .docx row covers the office extractor, the others the special one.
    const Case cases[] = {
        {"lines.unknownext", "\n one\n\n\n\n\ntwo\n\nthree \n", "one\n\ntwo\n\nthree"},
        // Invalid UTF-8 never reaches the index: each run of it is one space.
        {"bad.pdf",
         "bad\xff\xfe"
         "bytes\xff",
         "bad bytes"},
        {"bad.docx",
         "bad\xff"
         "bytes",
         "bad bytes"},
    };
    for (const Case& c : cases) {
        CDocFile doc(Doc(c.name, c.answer));
        EXPECT_EQ(doc.ExtractText(false), 1) << c.name;
        EXPECT_EQ(doc.GetText(), c.text) << c.name;
    }
}

TEST_F(DocExtraction, TinyFilesCostNoProgramUnlessTheyAreTextLike) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    // The limit is 64 bytes: at 63 no program is started although an answer lies ready, and at 64
    // one is.
    EXPECT_EQ(CDocFile(Doc("tiny.docx", "never", 63)).ExtractText(true), 0);
    // An empty file is skipped even though its suffix is a text-like one.
    EXPECT_EQ(CDocFile(Doc("empty.html", "never", 0)).ExtractText(true), 0);
    EXPECT_TRUE(Runs().isEmpty());
    EXPECT_EQ(CDocFile(Doc("small.docx", "sixty-four", 64)).ExtractText(true), 1);
    // Only 15 bytes, yet it is extracted, because the lower limit does not hold for such a suffix.
    // No answer file exists for it, and the text comes back as the document's own content, tags
    // included.
    CDocFile page(WriteDoc("note.html", "<p>hi there</p>"));
    EXPECT_EQ(page.ExtractText(true), 1);
    EXPECT_EQ(page.GetText(), "<p>hi there</p>");
    EXPECT_EQ(Runs().size(), 2);
}

TEST_F(DocExtraction, APdfWithJunkTextGoesToOcrOnce) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    // The text is one line repeated three times, which counts as a stamp on scanned pages and not
    // as content.
    CDocFile scan(Doc("scan.pdf", "Scanned by X\r\n\r\nScanned by X\r\n\r\nScanned by X", 20000));
    // With OCR not allowed the junk is dropped and nothing is reported. OCR is not marked as done
    // either, so the next call with true can still ask for it.
    EXPECT_EQ(scan.ExtractText(false), 0);
    EXPECT_TRUE(scan.GetText().isEmpty());
    EXPECT_FALSE(scan.IsOcrDone());
    EXPECT_EQ(scan.ExtractText(true), 1);
    EXPECT_EQ(scan.GetText(), "ocr of scan.pdf");
    // The third call returns the kept text, and the request count stays at one.
    EXPECT_EQ(scan.ExtractText(true), 1);
    EXPECT_EQ(OcrRequests().size(), 1);

    // Here a line repeats as well, but another one differs, which is enough for the text to count
    // as real. OCR is allowed and still not asked, and the carriage returns are kept.
    CDocFile real(Doc("real.pdf", "Page one\r\n\r\nPage one\r\n\r\nPage two", 20000));
    EXPECT_EQ(real.ExtractText(true), 1);
    EXPECT_EQ(real.GetText(), "Page one\r\n\r\nPage one\r\n\r\nPage two");
    EXPECT_EQ(OcrRequests().size(), 1);
}

TEST_F(DocExtraction, ImagesGoToOcrWithPagesInOrder) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    // As text, "10" sorts before "2", which would give A, C, B. The expected A, B, C needs the
    // page numbers compared as numbers.
    qputenv("FAKE_OCR_ANSWER", R"({"1": "A", "10": "C", "2": "B"})");
    const QString path = WriteDoc("photo.bmp", doctest::Bmp(64, 64));
    // Guards the fixture: a smaller image might not be worth OCR, and the test would then fail for
    // the wrong reason.
    ASSERT_GE(QFile(path).size(), 12288);
    CDocFile image(path);
    // An image is sent to OCR even with false, unlike the PDF above: it has no other source of
    // text.
    EXPECT_EQ(image.ExtractText(false), 1);
    EXPECT_EQ(image.GetText(), "A\nB\nC");
    EXPECT_TRUE(image.IsOcrDone());
    EXPECT_EQ(OcrRequests(), QStringList{"request " + path});
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(DocExtraction, AHugeMindMapGoesWholeToTheExtractorUnderItsDeadline) {
    Use("fake_extractor_echo", "fake_extractor_hang", 700);
    // The file starts as a mind map but is never closed, so reading it here could not give a
    // complete document.
    const QString path = WriteDoc("huge.mm", "<?xml version=\"1.0\"?>\n<map><node TEXT=\"root\">");
    ASSERT_TRUE(QFile::resize(path, qint64(120) << 20));  // the rest is a hole
    // Reset after the file is written, so that making the fixture does not raise the peak. The
    // difference taken later is then what the extraction itself added.
    ASSERT_TRUE(sxtest::ResetPeakResident());
    const qint64 before = sxtest::PeakResidentBytes();
    QElapsedTimer timer;
    timer.start();
    CDocFile map(path);
    EXPECT_EQ(map.ExtractText(false), 0);
    EXPECT_GE(timer.elapsed(), 700);
    EXPECT_LT(timer.elapsed(), 10000);
    // The answer's segment (16 MiB at most) is all the memory the map costs here.
    EXPECT_LT(sxtest::PeakResidentBytes() - before, 40 << 20);
    EXPECT_EQ(Runs(), QStringList{"fake_extractor_hang"});
}

TEST_F(DocExtraction, AnImageDeclaringABillionPixelsGoesToOcrWithoutADecodeHere) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    // That is 1,024,000,000 pixels, about 4 GB at four bytes each. The 16 MiB allowed below cannot
    // hold even a small part of it, so a decode in this process would be noticed.
    const QString path = WriteDoc("huge.png", sxtest::BlackPng(32000, 32000));
    ASSERT_TRUE(sxtest::ResetPeakResident());
    const qint64 before = sxtest::PeakResidentBytes();
    CDocFile image(path);
    EXPECT_EQ(image.ExtractText(false), 1);
    EXPECT_EQ(image.GetText(), "ocr of huge.png");
    EXPECT_LT(sxtest::PeakResidentBytes() - before, 16 << 20);
    EXPECT_EQ(OcrRequests(), QStringList{"request " + path});
    EXPECT_TRUE(Runs().isEmpty());
}

TEST_F(DocExtraction, ThreadsExtractingTheSameFileAtOnceAllGetItsText) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    const QString path = Doc("shared.docx", "the shared text");
    // All four strings exist before the first thread starts. The vector never grows afterwards, so
    // the references held by the threads stay valid.
    std::vector<QString> texts(4);
    std::vector<std::thread> threads;
    for (QString& text : texts) {
        // Each thread has its own document handle and writes its own string, so the test needs no
        // lock. What they share is the path, and with it whatever the extraction keeps per file.
        threads.emplace_back([&path, &text] {
            CDocFile doc(path);
            doc.ExtractText(false);
            text = doc.GetText();
        });
    }
    for (std::thread& thread : threads) {
        // The strings may only be read once every thread has ended.
        thread.join();
    }
    for (const QString& text : texts) {
        EXPECT_EQ(text, "the shared text");
    }
}

TEST_F(DocExtraction, WhatIsNoRegularFileIsRefusedAtOnceWithoutAnyProgram) {
    Use("fake_extractor_echo", "fake_extractor_echo");
    QStringList fifos;
    // One suffix for each kind of handling: plain text, office, PDF, image and archive. None of
    // them may lead to an open before the file's type is checked.
    for (const char* name : {"pipe.txt", "pipe.docx", "pipe.pdf", "pipe.png", "pipe.zip"}) {
        fifos << sxtest::TestRoot() + "/" + name;
        ASSERT_TRUE(sxtest::MakeFifo(fifos.last()));
    }
    const QString folder = sxtest::MakeTempDir("folder.docx");
    for (const QString& path : fifos + QStringList{folder}) {
        SCOPED_TRACE(path.toStdString());
        CDocFile doc(path);
        // Stays -1 unless the call returns, so the expected 0 is a real answer.
        int result = -1;
        // Opening a FIFO that has no writer blocks without end, so the call runs under a time
        // limit. The FIFOs are handed over along with it.
        ASSERT_TRUE(sxtest::ReturnsWithin([&] { result = doc.ExtractText(true); }, fifos));
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(doc.GetText().isEmpty());
    }
    EXPECT_EQ(Runs(), QStringList());
    EXPECT_EQ(OcrRequests(), QStringList());
}

TEST(DocSegmentSize, FollowsTheEstimateOfTheAnswer) {
    const QByteArray unpacked(10000, 'z');
    struct Case {
        QString path;
        int size;
    };
    // Every expected size is the estimate rounded up to a multiple of 4096: 1.5 x 64 = 96 gives
    // 4096, 10000 gives 12288, 1.5 x 4000 = 6000 gives 8192, and 2 x 3004 = 6008 gives 8192. The
    // first row has an office suffix but no zip content, so it is estimated like any binary; the
    // last begins like a zip but cannot be listed.
    const Case cases[] = {
        {WriteDoc("notzip.docx", Binary(64)), 4096},                   // 1.5 x 64
        {doctest::MakeZip("real.docx", unpacked), 12288},              // 10000 unpacked
        {doctest::MakeZip("zip.unknownext", unpacked), 12288},         // a zip by its bytes
        {WriteDoc("blob.unknownext", Binary(4000)), 8192},             // 1.5 x 4000
        {WriteDoc("plain.txt", QByteArray(5000, 'a')), 8192},          // 5000
        {WriteDoc("broken.xlsx", "PK\x03\x04" + Binary(3000)), 8192},  // 2 x 3004
    };
    for (const Case& c : cases) {
        CDocFilePrivate doc(c.path);
        EXPECT_EQ(doc.GetSegmentSize(), c.size) << c.path.toStdString();
    }
    QFile big(WriteDoc("big.unknownext", Binary(4096)));
    // 1.5 x 20 MiB would be 30 MiB, but the estimate is capped: the expected size is 16 MiB plus
    // 4096 bytes.
    ASSERT_TRUE(big.resize(20 * 1024 * 1024));
    EXPECT_EQ(CDocFilePrivate(big.fileName()).GetSegmentSize(), 16781312);
}

}  // namespace
