// Index rule: matching per type on whole path components without regard to case,
// normalisation, defaults, widening by IncludeFolder, and the stored text
// (byte-exact writing, tolerant reading).
#include <gtest/gtest.h>

#include "rules/IndexRule.h"

namespace {

// The stored text of the default rule of type 2, line by line.
const char kDefaultExcludeXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!DOCTYPE boost_serialization>\n"
    "<boost_serialization signature=\"serialization::archive\" version=\"19\">\n"
    "<dataObj class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
    "\t<m_ruleType>2</m_ruleType>\n"
    "\t<m_qslPaths class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t<stdList class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t\t<count>8</count>\n"
    "\t\t\t<item_version>0</item_version>\n"
    "\t\t\t<item class_id=\"3\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t\t\t<stdString>/boot</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/boot/efi</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/dev</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/recovery</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/run</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/sys</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/tmp</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t\t<item>\n"
    "\t\t\t\t<stdString>/usr/tmp</stdString>\n"
    "\t\t\t</item>\n"
    "\t\t</stdList>\n"
    "\t</m_qslPaths>\n"
    "</dataObj>\n"
    "</boost_serialization>\n";

// An empty list still writes its count and item_version. The class attributes that the first item
// carries in the longer text vanish together with the items.
const char kEmptyIncludeXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!DOCTYPE boost_serialization>\n"
    "<boost_serialization signature=\"serialization::archive\" version=\"19\">\n"
    "<dataObj class_id=\"0\" tracking_level=\"0\" version=\"0\">\n"
    "\t<m_ruleType>1</m_ruleType>\n"
    "\t<m_qslPaths class_id=\"1\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t<stdList class_id=\"2\" tracking_level=\"0\" version=\"0\">\n"
    "\t\t\t<count>0</count>\n"
    "\t\t\t<item_version>0</item_version>\n"
    "\t\t</stdList>\n"
    "\t</m_qslPaths>\n"
    "</dataObj>\n"
    "</boost_serialization>\n";

// Sorted by code unit, the order in which a rule keeps its paths and in which they appear in the
// stored text.
const QStringList kSortedDefaults = {"/boot", "/boot/efi", "/dev", "/recovery",
                                     "/run",  "/sys",      "/tmp", "/usr/tmp"};

CIndexRule MakeRule(int type, const QStringList& paths) {
    CIndexRule rule;
    rule.Set(type, paths);
    return rule;
}

// Works on a copy because replace edits in place, and changes each occurrence. If from does not
// occur the text comes back unaltered, so a pattern that no longer fits the stored text makes a
// case in the unreadable list fail.
QString Replaced(const QString& text, const QString& from, const QString& to) {
    return QString(text).replace(from, to);
}

}  // namespace

TEST(IndexRuleTest, NewRuleIndexesEveryPath) {
    CIndexRule rule;
    EXPECT_EQ(rule.GetType(), IndexRuleAll);
    EXPECT_TRUE(rule.GetPaths().isEmpty());
    EXPECT_TRUE(rule.Matches("/any/where.txt"));
}

TEST(IndexRuleTest, MatchesByTypeOnWholeComponentsIgnoringCase) {
    struct Case {
        int type;
        QStringList paths;
        const char* path;
        bool expected;
    };
    // An empty list means opposite things: an include rule then matches nothing and an exclude
    // rule matches everything. IndexRuleAll and IndexRuleNone ignore their paths. Numbers outside
    // the known types, 7 and -1, match nothing, so an unknown rule does not open up any path.
    const Case kCases[] = {
        {IndexRuleInclude, {"/home"}, "/home/a/b.txt", true},
        {IndexRuleInclude, {"/home"}, "/HOME/a/b.txt", true},
        {IndexRuleInclude, {"/home"}, "/home", true},
        {IndexRuleInclude, {"/home"}, "/homework/x", false},
        {IndexRuleInclude, {"/data/x/"}, "/data/x", true},
        {IndexRuleInclude, {"/data/x/"}, "/DATA/X/y.txt", true},
        {IndexRuleInclude, {"/data"}, "/database/a", false},
        {IndexRuleInclude, {}, "/home/a", false},
        {IndexRuleInclude, {"/"}, "/anything/a", true},
        {IndexRuleExclude, {"/tmp"}, "/tmp/x", false},
        {IndexRuleExclude, {"/tmp"}, "/TMP/x", false},
        {IndexRuleExclude, {"/tmp"}, "/tmpfiles/x", true},
        {IndexRuleExclude, {"/dev"}, "/devel/a.c", true},
        {IndexRuleExclude, {"/tmp"}, "/home/tmp/x", true},
        {IndexRuleExclude, {}, "/tmp/x", true},
        {IndexRuleAll, {"/tmp"}, "/tmp/x", true},
        {IndexRuleNone, {"/home"}, "/home/a", false},
        {7, {"/home"}, "/home/a", false},
        {-1, {}, "/home/a", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MakeRule(c.type, c.paths).Matches(c.path), c.expected)
            << c.type << " " << c.paths.join(',').toStdString() << " " << c.path;
    }
}

TEST(IndexRuleTest, NormalisingDropsExactDuplicatesAndSortsByCodeUnit) {
    // " /c " is trimmed, and the entries left empty by trimming are dropped. The second "/b" goes,
    // but "/B" stays although matching ignores case, and it sorts first because 'B' is 0x42 and
    // 'a' is 0x61.
    CIndexRule rule = MakeRule(IndexRuleInclude, {"/b", "/a", "/B", "/b", " /c ", "", "  "});
    EXPECT_EQ(rule.GetPaths(), QStringList({"/B", "/a", "/b", "/c"}));
}

TEST(IndexRuleTest, DefaultsPerType) {
    CIndexRule rule;
    rule.SetDefault(IndexRuleExclude);
    EXPECT_EQ(rule.GetType(), IndexRuleExclude);
    EXPECT_EQ(rule.GetPaths(), kSortedDefaults);
    rule.SetDefault(IndexRuleInclude);
    EXPECT_EQ(rule.GetPaths(), QStringList({"/data", "/home", "/usr"}));
    // The same object is used throughout, so this also shows that SetDefault replaces the former
    // paths and does not add to them.
    rule.SetDefault(IndexRuleNone);
    EXPECT_EQ(rule.GetType(), IndexRuleNone);
    EXPECT_TRUE(rule.GetPaths().isEmpty());
}

TEST(IndexRuleTest, DefaultExcludeRuleWritesTheStoredTextExactly) {
    CIndexRule rule;
    rule.SetDefault(IndexRuleExclude);
    EXPECT_EQ(rule.ToXml(), QString(kDefaultExcludeXml));
    // Guards the literal itself: nine lines up to item_version, three for each of the eight items
    // and four closing lines make 37.
    EXPECT_EQ(QString(kDefaultExcludeXml).count('\n'), 37);
}

TEST(IndexRuleTest, EmptyListWritesNoItems) {
    EXPECT_EQ(MakeRule(IndexRuleInclude, {}).ToXml(), QString(kEmptyIncludeXml));
}

TEST(IndexRuleTest, StoredTextRoundTrips) {
    CIndexRule rule;
    ASSERT_TRUE(rule.FromXml(kDefaultExcludeXml));
    EXPECT_EQ(rule.GetType(), IndexRuleExclude);
    EXPECT_EQ(rule.GetPaths(), kSortedDefaults);
    EXPECT_EQ(rule.ToXml(), QString(kDefaultExcludeXml));

    // Markup characters, non-Latin text and spaces survive writing and reading.
    const QStringList odd = {"/a&b/<c>/\"d\"/'e'", "/home/用户/文档", "/x/ lead and trail "};
    // The type is not a known one and must still survive as a number. Set trims the path that ends
    // in a space and sorts the list, so the comparison below is with the paths held by written and
    // not with odd.
    CIndexRule written = MakeRule(-5, odd);
    const QString text = written.ToXml();
    EXPECT_TRUE(text.contains("/a&amp;b/&lt;c&gt;/&quot;d&quot;/&apos;e&apos;"));
    CIndexRule read;
    ASSERT_TRUE(read.FromXml(text));
    EXPECT_EQ(read.GetType(), -5);
    EXPECT_EQ(read.GetPaths(), written.GetPaths());
}

TEST(IndexRuleTest, ReadsTolerantly) {
    const QString full(kDefaultExcludeXml);
    // The reader is looser than an XML parser: it takes a missing last closing tag, blanks before
    // the declaration, a text without tabs or line breaks, and a missing item_version. The older
    // archive version 17 is accepted and a character reference is decoded, so "&#x2F;dev" reads as
    // "/dev".
    const QStringList kReadable = {
        Replaced(full, "</boost_serialization>\n", ""),
        Replaced(full, "version=\"19\">", "version=\"17\">"),
        Replaced(full, "\t\t\t<item_version>0</item_version>\n", ""),
        Replaced(Replaced(full, "\t", ""), "\n", ""),
        Replaced(full, "<stdString>/dev</stdString>", "<stdString>&#x2F;dev</stdString>"),
        Replaced(full, "<m_ruleType>2</m_ruleType>", "<m_ruleType> 2 </m_ruleType>"),
        "\n  " + full,
    };
    for (const QString& text : kReadable) {
        CIndexRule rule;
        ASSERT_TRUE(rule.FromXml(text)) << text.toStdString();
        EXPECT_EQ(rule.GetType(), IndexRuleExclude);
        EXPECT_EQ(rule.GetPaths(), kSortedDefaults);
    }
}

TEST(IndexRuleTest, UnreadableTextsLeaveTheRuleUnchanged) {
    const QString full(kDefaultExcludeXml);
    // The tolerance has limits. The declaration, document type and signature must be there, and a
    // version above 19 is refused. The count must equal the number of items, so 9 and 7 both fail
    // with eight of them. An unknown entity is an error, and so is a text that ends before the
    // list is closed.
    const QStringList kUnreadable = {
        "",
        "not xml",
        full.mid(full.indexOf("<!DOCTYPE")),
        Replaced(full, "<!DOCTYPE boost_serialization>", "<!DOCTYPE other>"),
        Replaced(full, "serialization::archive", "other::archive"),
        Replaced(full, "version=\"19\">", "version=\"20\">"),
        Replaced(full, "<m_ruleType>2</m_ruleType>", "<m_type>2</m_type>"),
        Replaced(full, "</m_ruleType>", "</m_ruleTyp>"),
        Replaced(full, "<m_ruleType>2<", "<m_ruleType>two<"),
        Replaced(full, "<count>8</count>", "<count>9</count>"),
        Replaced(full, "<count>8</count>", "<count>7</count>"),
        Replaced(full, "/dev</stdString>", "/dev&bogus;</stdString>"),
        full.left(full.indexOf("\t\t</stdList>")),
    };
    for (const QString& text : kUnreadable) {
        // The starting rule differs from the text in both type and paths, so a reader that stored
        // the type before failing on the list would be caught. Nothing may be taken over until the
        // whole text has been read.
        CIndexRule rule = MakeRule(IndexRuleInclude, {"/keep"});
        EXPECT_FALSE(rule.FromXml(text)) << text.toStdString();
        EXPECT_EQ(rule.GetType(), IndexRuleInclude);
        EXPECT_EQ(rule.GetPaths(), QStringList({"/keep"}));
    }
}

TEST(IndexRuleTest, IncludeFolderWidensTheRule) {
    CIndexRule include = MakeRule(IndexRuleInclude, {"/home"});
    include.IncludeFolder("/data/x");
    // The new folder is stored with a trailing separator, which matching ignores, and it is put in
    // its sorted place ahead of "/home".
    EXPECT_EQ(include.GetPaths(), QStringList({"/data/x/", "/home"}));
    EXPECT_TRUE(include.Matches("/data/x/a.txt"));
    include.IncludeFolder("/HOME/user");  // already covered: unchanged
    EXPECT_EQ(include.GetPaths(), QStringList({"/data/x/", "/home"}));

    CIndexRule exclude = MakeRule(IndexRuleExclude, {"/data", "/tmp"});
    exclude.IncludeFolder("/data/x");
    // The excluded ancestor is removed as a whole, so other folders under "/data" become indexed
    // too.
    EXPECT_EQ(exclude.GetPaths(), QStringList({"/tmp"}));

    // Every covering path goes, so the folder really is indexed afterwards.
    CIndexRule nested;
    // The default list holds both "/boot" and "/boot/efi", and each covers the folder. Dropping
    // only the closest one would leave it excluded by the other.
    nested.SetDefault(IndexRuleExclude);
    nested.IncludeFolder("/boot/efi/docs/");
    EXPECT_TRUE(nested.Matches("/boot/efi/docs/a.txt"));
    EXPECT_FALSE(nested.GetPaths().contains("/boot"));
    EXPECT_FALSE(nested.GetPaths().contains("/boot/efi"));
    EXPECT_TRUE(nested.GetPaths().contains("/dev"));

    CIndexRule none = MakeRule(IndexRuleNone, {});
    // A rule of this type is left as it is, so the folder stays unindexed for that file type even
    // after the call.
    none.IncludeFolder("/data/x");
    EXPECT_EQ(none.GetType(), IndexRuleNone);
    EXPECT_TRUE(none.GetPaths().isEmpty());
}
