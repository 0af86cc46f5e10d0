// The zip-based readers (OFD, diagrams, xmind, mmap, lighten, enbx) and the JSON
// walk, on small archives written by the test from the formats' layouts: which
// parts are read, the queries' texts one per line, the stop at the text limit,
// the caps against zip bombs, and the archive errors that end the run.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "ArchiveFixture.h"
#include "EnbxReader.h"
#include "FormatText.h"
#include "JsonValues.h"
#include "MindMapReaders.h"
#include "OfdReader.h"
#include "TestEnvironment.h"
#include "ZipEntries.h"
#include "archive/ArchiveError.h"

namespace {

using sxtest::ArchiveMember;
using Reader = void (*)(QString&, const QString&, qint64);

QString MakeZip(const QString& name, const std::vector<ArchiveMember>& members) {
    // One folder for the whole test: MakeTempDir empties a folder it makes again.
    static const QString folder = sxtest::MakeTempDir("zips");
    // Zips share the one folder, so the name must be distinct wherever two archives are needed at
    // the same time.
    const QString path = folder + "/" + name;
    EXPECT_TRUE(sxtest::WriteArchive(path, sxtest::ArchiveKind::Zip, members))
        << name.toStdString();
    return path;
}

// Gives the readers' out-parameter style a return value. An exception from the reader passes
// straight through, which the EXPECT_THROW checks rely on.
QString Read(Reader reader, const QString& path, qint64 limit = kTextLimit) {
    QString text;
    reader(text, path, limit);
    return text;
}

// Each code gets a text object of its own and is pasted in unescaped, so it must not contain
// markup characters. The NUL test looks for the closing Layer tag to insert its bytes, so that tag
// has to remain in the output.
QByteArray OfdPage(const QStringList& codes) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Content><ofd:Layer>";
    for (const QString& code : codes) {
        xml += "<ofd:TextObject ID=\"1\"><ofd:TextCode X=\"0\" Y=\"0\">" + code.toUtf8() +
               "</ofd:TextCode></ofd:TextObject>";
    }
    return xml + "</ofd:Layer></ofd:Content></ofd:Page>";
}

TEST(OfdReaderTest, EveryContentPartGivesItsTextCodesInArchiveOrder) {
    // Parts are chosen by their file name alone, in any case and any folder, which is why the
    // template's CONTENT.XML counts and Other.xml does not. An empty part adds nothing and does
    // not end the run, and plain Text elements are not text codes.
    const QString path = MakeZip(
        "doc.ofd", {
                       {"OFD.xml", "<ofd:OFD xmlns:ofd=\"x\"/>"},
                       {"Doc_0/Pages/Page_0/Content.xml", OfdPage({"first", "中文"})},
                       {"Doc_0/Tpls/Tpl_0/CONTENT.XML", OfdPage({"template"})},
                       {"Doc_0/Pages/Page_1/Content.xml", OfdPage({"third", "fourth"})},
                       {"Doc_0/Pages/Page_2/Content.xml", QByteArray()},
                       {"Doc_0/Pages/Page_3/Content.xml", "<Page><Text>not a code</Text></Page>"},
                       {"Doc_0/Pages/Page_4/Other.xml", OfdPage({"notapage"})},
                   });
    EXPECT_EQ(Read(extractOfd, path), QString("first\n中文\ntemplate\nthird\nfourth\n"));
}

TEST(OfdReaderTest, StopsAfterThePageThatReachesTheLimit) {
    const QString path = MakeZip("long.ofd", {
                                                 {"a/Content.xml", OfdPage({"12345", "678"})},
                                                 {"b/Content.xml", OfdPage({"second page"})},
                                                 {"c/Content.xml", OfdPage({"third page"})},
                                             });
    // The first page gives 6 + 4 = 10 characters, newlines included. A limit of 10 is then reached
    // and the run stops. With 11 the second page is added whole, for 22 characters, and the third
    // is not read. The limit is thus tested between parts and the text may run past it.
    EXPECT_EQ(Read(extractOfd, path, 10), QString("12345\n678\n"));
    EXPECT_EQ(Read(extractOfd, path, 11), QString("12345\n678\nsecond page\n"));
}

TEST(OfdReaderTest, PageIsReadUpToItsFirstNulAndDamagedXmlKeepsWhatParsed) {
    QByteArray withNul = OfdPage({"before"});
    // The explicit length of 35 is needed because the bytes start with a NUL, where a plain C
    // string would end. Cutting the page there also removes its closing tags, so "before" survives
    // only because text found ahead of an XML error is kept. The second part shows the same for an
    // element that is never closed.
    withNul.insert(withNul.indexOf("</ofd:Layer>"),
                   QByteArray("\0<ofd:TextCode>after</ofd:TextCode>", 35));
    const QString path =
        MakeZip("nul.ofd", {
                               {"p1/Content.xml", withNul},
                               {"p2/Content.xml", "<Page><TextCode>kept</TextCode><TextCode>cut"},
                           });
    EXPECT_EQ(Read(extractOfd, path), QString("before\nkept\ncut\n"));
}

// Inputs that cannot be opened as a zip must raise an error and not look like a document without
// text. That covers a plain file, an empty file and a missing one alike.
TEST(OfdReaderTest, NotAZipOrATruncatedZipThrows) {
    const QString dir = sxtest::MakeTempDir("bad");
    sxtest::WriteFile(dir + "/plain.ofd", "this is not a zip archive at all");
    EXPECT_THROW(Read(extractOfd, dir + "/plain.ofd"), CArchiveError);
    sxtest::WriteFile(dir + "/empty.ofd", "");
    EXPECT_THROW(Read(extractOfd, dir + "/empty.ofd"), CArchiveError);
    EXPECT_THROW(Read(extractOfd, dir + "/missing.ofd"), CArchiveError);

    // A tar is an archive, but not the zip these formats are.
    const QString tar = dir + "/tar.ofd";
    ASSERT_TRUE(
        sxtest::WriteArchive(tar, sxtest::ArchiveKind::TarGz, {{"Content.xml", OfdPage({"x"})}}));
    EXPECT_THROW(Read(extractOfd, tar), CArchiveError);

    // A zip keeps its central directory at the end, so losing the second half removes the list of
    // members. The file is closed before reading so that the new size is in effect.
    const QString zip = MakeZip("cut.ofd", {{"Content.xml", OfdPage({"x"})}});
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() / 2);
    file.close();
    EXPECT_THROW(Read(extractOfd, zip), CArchiveError);
}

TEST(ZipEntriesTest, AnEntryOverTheCapIsSkippedWithoutReadingIt) {
    // One byte over the cap, the smallest size that must be skipped. The small part after it must
    // still be read, so an oversized entry does not end the run.
    const QByteArray huge(int(CZipEntries::kMaxEntryBytes + 1), ' ');
    const QString path = MakeZip("bomb.ofd", {
                                                 {"a/Content.xml", huge},
                                                 {"b/Content.xml", OfdPage({"small"})},
                                             });
    EXPECT_EQ(Read(extractOfd, path), QString("small\n"));
}

TEST(ZipEntriesTest, UnsafeMemberPathsAreNeverVisited) {
    // Members that climb out with ".." or start at the root are passed over without an error, and
    // the ordinary one after them still gives its text.
    const QString path = MakeZip("unsafe.ofd", {
                                                   {"../Content.xml", OfdPage({"climbs"})},
                                                   {"/abs/Content.xml", OfdPage({"absolute"})},
                                                   {"ok/Content.xml", OfdPage({"safe"})},
                                               });
    EXPECT_EQ(Read(extractOfd, path), QString("safe\n"));
}

// Only the first of the three elements should give text. The second has "tp" in its prefix but not
// in its local name, and "Stop" does not contain those two letters side by side.
QByteArray DiagramPage(const char* text) {
    return QByteArray("<Page xmlns:ep=\"e\" xmlns:tp=\"t\"><Shape><ep:tp>") + text +
           "</ep:tp><tp:Block>prefix only</tp:Block><Stop>skipped</Stop></Shape></Page>";
}

TEST(EddxReaderTest, OnlyPageNumberedPartsAreReadWithTheirTpElements) {
    // A part counts when its file name is "page", optional digits and ".xml", in any case and any
    // folder. So page.xml and x/PAGE12.XML are read, while an extra letter, an underscore or a
    // longer beginning rules a name out. "Output" matches because it has "tp" inside it.
    const QString path = MakeZip(
        "chart.eddx",
        {
            {"pages/page1.xml", DiagramPage("one")},
            {"pages/Page2.XML", DiagramPage("two")},
            {"page.xml", DiagramPage("bare")},
            {"pages.xml", DiagramPage("no")},
            {"page_1.xml", DiagramPage("no")},
            {"mypage1.xml", DiagramPage("no")},
            {"x/PAGE12.XML", "<a><Output>out</Output><tpx><b>inner</b></tpx><TP>upper</TP></a>"},
        });
    // A local name is the part after the prefix (tp:Block does not count); "tp" is
    // matched case-sensitively anywhere in it; an element without a text child
    // gives an empty line.
    EXPECT_EQ(Read(extractEddx, path), QString("one\ntwo\nbare\nout\n\n"));
}

TEST(EddxReaderTest, StopsAtTheLimitLikeOfd) {
    const QString path = MakeZip("long.emmx", {
                                                  {"page1.xml", "<r><tp>abcdef</tp></r>"},
                                                  {"page2.xml", "<r><tp>never</tp></r>"},
                                              });
    // The limit of 3 falls inside the first page's text, yet "abcdef" is kept whole; the stop
    // comes before the next page.
    EXPECT_EQ(Read(extractEddx, path, 3), QString("abcdef\n"));
}

TEST(JsonValuesTest, WalkTakesWantedKeysInKeyOrderAndClosesParentsWithAnEmptyLine) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Within an object its own wanted strings come first and nested values after, each group in
    // sorted key order: hence "A" before the children, although "children" sorts before "title".
    // Keys match whole and without regard to case, so "CONTENT" sorts ahead of "Title" and
    // "title2" is ignored. Numbers, nulls and bare strings in a list give nothing. The closing
    // empty line appears where an object has both text of its own and nested objects; the last
    // case has no text of its own and so gets none.
    const Case kCases[] = {
        {R"({"title":"A","children":{"attached":[{"title":"B"},{"title":"C"}]}})", "A\nB\nC\n\n"},
        {R"({"title":"A"})", "A\n"},
        {R"({"Title":"x","CONTENT":"y","note":"n","title2":"z"})", "y\nx\n"},
        {R"({"title":5,"content":null,"list":["s",{"content":"deep"}]})", "deep\n"},
        {R"({"b":{"title":"second"},"a":{"title":"first"},"title":"own"})",
         "own\nfirst\nsecond\n\n"},
        {R"({"z":[{"title":"array"}],"a":{"title":"object"}})", "object\narray\n"},
    };
    for (const Case& c : kCases) {
        QString text;
        collectJsonValues(text, QJsonDocument::fromJson(c.json).object(), WantedJsonKeys());
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.json;
    }
}

TEST(XmindReaderTest, JsonSheetsAreWalked) {
    // Both the root topic and the sheet have a title and something nested, so each closes with an
    // empty line, giving two at the end. The content.xml after the usable JSON part must stay
    // unread.
    const QByteArray sheets =
        R"([{"title":"Sheet 1","rootTopic":{"title":"Root","children":{"attached":[{"title":"B"},{"title":"C"}]}}}])";
    const QString path = MakeZip(
        "map.xmind", {
                         {"metadata.json", "{}"},
                         {"content.json", sheets},
                         {"content.xml", "<xmap-content><title>never</title></xmap-content>"},
                     });
    EXPECT_EQ(Read(extractXmind, path), QString("Sheet 1\nRoot\nB\nC\n\n\n"));
}

TEST(XmindReaderTest, TheFirstUsablePartDecides) {
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmap-content><sheet>"
        "<topic><title>Central</title><children><topics><topic><title>Leaf</title>"
        "</topic></topics></children></topic><title>Sheet</title></sheet></xmap-content>";
    struct Case {
        const char* name;
        std::vector<ArchiveMember> members;
        QString expected;
    };
    // A JSON part is usable only if it parses and its top level is an array. An object or broken
    // JSON is passed over and the search goes on, to a later content.xml or another content.json.
    // If nothing usable turns up, the text is empty and no error is raised. Titles from XML follow
    // document order, so the sheet's own title comes last here.
    const Case kCases[] = {
        {"xml-first.xmind",
         {{"content.xml", xml}, {"content.json", R"([{"title":"json"}])"}},
         "Central\nLeaf\nSheet\n"},
        {"object-then-xml.xmind",
         {{"Content.JSON", R"({"title":"object"})"}, {"CONTENT.xml", xml}},
         "Central\nLeaf\nSheet\n"},
        {"object-only.xmind", {{"content.json", R"({"title":"object"})"}}, ""},
        {"not-json.xmind",
         {{"content.json", "{broken"}, {"a/content.json", R"([{"content":"later"}])"}},
         "later\n"},
        {"neither.xmind", {{"other.json", R"([{"title":"x"}])"}}, ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Read(extractXmind, MakeZip(c.name, c.members)), c.expected) << c.name;
    }
}

TEST(MmapReaderTest, FirstDocumentGivesPlainTextOfEveryTopic) {
    // A topic text without the PlainText attribute still gives its line, empty, while an element
    // without the ap prefix is ignored. The entity in "Branch &amp; leaf" must come out decoded.
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<ap:Map xmlns:ap=\"http://schemas.mindjet.com/MindManager/Application/2003\">"
        "<ap:OneTopic><ap:Topic><ap:Text PlainText=\"Central idea\"/><ap:SubTopics>"
        "<ap:Topic><ap:Text PlainText=\"Branch &amp; leaf\"/></ap:Topic>"
        "<ap:Topic><ap:Text ReadOnly=\"false\"/></ap:Topic>"
        "</ap:SubTopics></ap:Topic></ap:OneTopic><Text PlainText=\"unprefixed\"/></ap:Map>";
    const QString path =
        MakeZip("map.mmap", {
                                {"bin/preview.png", "PNG"},
                                {"Document.xml", document},
                                {"other/DOCUMENT.XML",
                                 "<ap:Map xmlns:ap=\"x\"><ap:Text PlainText=\"second\"/></ap:Map>"},
                            });
    EXPECT_EQ(Read(extractMmap, path), QString("Central idea\nBranch & leaf\n\n"));
    EXPECT_EQ(Read(extractMmap, MakeZip("none.mmap", {{"Doc.xml", "<a/>"}})), QString());
}

TEST(LightenReaderTest, TheFirstContentObjectIsWalked) {
    // The reverse of the xmind rule: here the top level must be an object, so the array is
    // skipped. Reading ends with the first object found, and an archive with only an array gives
    // no text.
    const QString path =
        MakeZip("map.lighten",
                {
                    {"content.json", R"([{"title":"array is passed over"}])"},
                    {"data/CONTENT.json", R"({"title":"Root","children":[{"title":"Child"}]})"},
                    {"more/content.json", R"({"title":"never"})"},
                });
    EXPECT_EQ(Read(extractLighten, path), QString("Root\nChild\n\n"));
    EXPECT_EQ(Read(extractLighten, MakeZip("arr.lighten", {{"content.json", "[]"}})), QString());
}

// A part padded past what is parsed whole: it would give "huge" if it were parsed.
QByteArray Oversized(const QByteArray& part) {
    // Trailing spaces are legal after both a JSON value and an XML root element, so the part stays
    // well formed and only its size can cause it to be skipped.
    return part + QByteArray(int(kMaxParsedBytes), ' ');
}

TEST(MindMapPartCapTest, PartsTooLargeToParseWholeAreSkipped) {
    const QByteArray map = R"(<ap:Map xmlns:ap="x"><ap:Text PlainText="%1"/></ap:Map>)";
    struct Case {
        const char* name;
        Reader reader;
        std::vector<ArchiveMember> members;
    };
    // Each archive has the oversized part first and a small one of the same name in a folder. The
    // expected "small" proves two things at once: the large part was not parsed, and the reader
    // moved on without treating it as the deciding part. The map template is copied for each use
    // because replace changes the array in place.
    const Case kCases[] = {
        {"big.xmind",
         extractXmind,
         {{"content.json", Oversized(R"([{"title":"huge"}])")},
          {"a/content.json", R"([{"title":"small"}])"}}},
        {"big.lighten",
         extractLighten,
         {{"content.json", Oversized(R"({"title":"huge"})")},
          {"a/content.json", R"({"title":"small"})"}}},
        {"big.mmap",
         extractMmap,
         {{"Document.xml", Oversized(QByteArray(map).replace("%1", "huge"))},
          {"a/Document.xml", QByteArray(map).replace("%1", "small")}}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Read(c.reader, MakeZip(c.name, c.members)), QString("small\n")) << c.name;
    }
}

QByteArray Slide(const char* first, const char* second) {
    return QByteArray("<Slide><Elements><Shape><RichText><Text>") + first + "</Text><Text>" +
           second + "</Text></RichText></Shape></Elements></Slide>";
}

TEST(EnbxReaderTest, DocumentNameFirstThenSlidesInArchiveOrder) {
    // The document name leads the output although its part is third in the archive, and only its
    // Name element is taken. Slides keep archive order, so Slide_2 precedes Slide_1. The ".xml"
    // ending is matched by case, but "slide_4" with a small letter is still accepted. Its XML
    // breaks off, and the text read up to there is kept. An empty line closes the title and each
    // slide.
    const QString path = MakeZip(
        "deck.enbx",
        {
            {"Slides/Slide_2.xml", Slide("two a", "two b")},
            {"Slides/Slide_1.xml", Slide("one a", "one b")},
            {"Document.xml", "<Document><Name>Deck title</Name><Other>x</Other></Document>"},
            {"Slides/Slide_3.XML", Slide("skipped", "upper-case ending")},
            {"Resources/Note.xml", Slide("not a slide", "x")},
            {"Slides/slide_4.xml", "<Slide><RichText><Text>broken"},
        });
    EXPECT_EQ(Read(extractEnbx, path),
              QString("Deck title\n\ntwo a\ntwo b\n\none a\none b\n\nbroken\n\n"));
}

}  // namespace
