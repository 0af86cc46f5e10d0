// Index rules for tests of the real index service; see the header.
#include "TreeRules.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"

namespace sxtest {

// Writes per-type index rules into the settings store as XML. The broad helper sets an exclusion
// of "/" for each listed type and calls the single-type helper last, because its own loop would
// otherwise write the exclusion over the include rule for ".txt".
void IndexTypeBelow(const QString& ext, const QString& tree) {
    AddFileType(ext);
    SetFileTypeStat(ext, 0);
    CIndexRule included;
    included.Set(IndexRuleInclude, {tree});
    ASSERT_TRUE(SetFileTypeRule(ext, included.ToXml())) << ext.toStdString();
}

void IndexOnlyTextFilesBelow(const QString& tree) {
    InitSettings();
    QStringList types;
    GetFileTypeList(types, false, true);
    CIndexRule excluded;
    excluded.Set(IndexRuleExclude, {QStringLiteral("/")});
    for (const QString& ext : types) {
        ASSERT_TRUE(SetFileTypeRule(ext, excluded.ToXml())) << ext.toStdString();
    }
    IndexTypeBelow(QStringLiteral(".txt"), tree);
}

}  // namespace sxtest
