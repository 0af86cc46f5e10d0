// Extension groups of the extension filter: which group an extension joins, the
// order inside a group, titles as keys, and the store's extensions when none are
// given.
#include <gtest/gtest.h>

#include <algorithm>

#include "filetypes/FileTypeGroup.h"
#include "settings/SettingAccess.h"

namespace {

QString Title(int id) {
    return QString("T%1").arg(id);
}

using Groups = QMap<QString, QStringList>;

TEST(FileTypeGroupTest, ExtensionsJoinTheFirstGroupTheyPass) {
    struct Case {
        QStringList input;
        Groups expected;
    };
    const Case kCases[] = {
        // Lead-prefixed extensions in front, in reverse input order; others after.
        {{".xls", ".xlsb", ".xlsm", ".xlsx", ".ods"},
         {{"T1255", {".xlsx", ".xlsm", ".xlsb", ".xls", ".ods"}}}},
        {{".docx", ".odt", ".rtf", ".wps", ".eid"},
         {{"T1254", {".docx", ".odt", ".rtf", ".wps", ".eid"}}}},
        {{".odp", ".pptx", ".eip"}, {{"T1256", {".pptx", ".odp", ".eip"}}}},
        {{".epub", ".kepub", ".azw3", ".mobi"}, {{"T1257", {".epub", ".kepub", ".azw3", ".mobi"}}}},
        {{".png", ".zip", ".cpp"}, {{"T1337", {".png"}}, {"T1385", {".zip"}}, {"T1339", {".cpp"}}}},
        // No group for the rest.
        {{".pdf", ".txt", ".html", ".xmind", "", "."}, {}},
        // Two tests passed: only the first group.
        {{".dot", ".pot", ".prc"}, {{"T1254", {".dot"}}, {"T1256", {".pot"}}, {"T1257", {".prc"}}}},
        // The lead prefix is exact about the dot and the letter case.
        {{".doc", ".DOCX", "docx"}, {{"T1254", {".doc", ".DOCX", "docx"}}}},
        {{".docx", ".docx"}, {{"T1254", {".docx", ".docx"}}}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(GroupExtsByType(c.input, Title), c.expected) << c.input.join(' ').toStdString();
    }
}

TEST(FileTypeGroupTest, GroupsWithEqualTitlesShareOneEntry) {
    const Groups groups = GroupExtsByType({".xlsx", ".docx", ".png"},
                                          [](int id) { return id == 1337 ? "Pictures" : ""; });
    // .docx has its group's lead prefix, so it goes in front of the spreadsheet.
    EXPECT_EQ(groups, (Groups{{"", {".docx", ".xlsx"}}, {"Pictures", {".png"}}}));
}

TEST(FileTypeGroupTest, NoExtensionsGroupsTheStoresIndexedOnes) {
    EXPECT_TRUE(GroupExtsByType({}, Title).isEmpty());  // no store, nothing indexed
    InitSettings();
    for (const char* ext : {".xls", ".xlsx", ".docx", ".doc", ".png"}) {
        ASSERT_TRUE(AddFileType(ext));
    }
    QStringList indexed;
    GetFileTypeList(indexed, false, false);
    ASSERT_TRUE(indexed.contains(".xlsx"));
    std::sort(indexed.begin(), indexed.end(), std::greater<QString>());
    const Groups groups = GroupExtsByType({}, Title);
    EXPECT_EQ(groups, GroupExtsByType(indexed, Title));
    EXPECT_EQ(groups.value("T1255").value(0), ".xls");  // the least lead-prefixed name first
    ReleaseSettings();
}

}  // namespace
