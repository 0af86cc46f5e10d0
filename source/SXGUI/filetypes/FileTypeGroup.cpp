// Extension groups (see FileTypeGroup.h).
#include "filetypes/FileTypeGroup.h"

#include "FileTypeExt.h"
#include "core/AppPath.h"
#include "filetypes/Language.h"
#include "settings/SettingAccess.h"

// Sorts extensions into titled groups by a fixed table of title number, test and optional lead
// prefix. GroupOf takes the first row whose test accepts the extension, so the table's order
// decides when several would. GroupExtsByType then collects the members under each group's title.
const QList<FileTypeGroup>& FileTypeGroups() {
    static const QList<FileTypeGroup> groups = {
        {1254, IsWordExt, ".doc"},   {1255, IsSheetExt, ".xls"},     {1256, IsSlideExt, ".ppt"},
        {1257, IsEbookExt, nullptr}, {1337, IsImageSuffix, nullptr}, {1385, IsArchiveExt, nullptr},
        {1339, IsCodeExt, nullptr},
    };
    return groups;
}

namespace {

const FileTypeGroup* GroupOf(const QString& ext) {
    for (const FileTypeGroup& group : FileTypeGroups()) {
        if (group.test(ext)) {
            return &group;
        }
    }
    return nullptr;
}

}  // namespace

QMap<QString, QStringList> GroupExtsByType(const QStringList& exts,
                                           const std::function<QString(int)>& titleOf) {
    QStringList list = exts;
    // An empty argument asks for the types of the settings store instead of giving an empty
    // result.
    if (list.isEmpty()) {
        GetFileTypeList(list, true, false);
    }
    QMap<QString, QStringList> result;
    for (const QString& ext : qAsConst(list)) {
        const FileTypeGroup* group = GroupOf(ext);
        // An extension of no group is left out of the result.
        if (group == nullptr) {
            continue;
        }
        QStringList& members = result[titleOf(group->titleId)];
        // ".docx", ".doc", ".dot" in this order become ".doc", ".docx", ".dot": each prepend goes
        // before the earlier ones.
        if (group->leadPrefix != nullptr && ext.startsWith(QLatin1String(group->leadPrefix))) {
            members.prepend(ext);
        } else {
            members.append(ext);
        }
    }
    return result;
}

QMap<QString, QStringList> GroupExtsByType(const QStringList& exts) {
    return GroupExtsByType(
        exts, [](int id) { return CLanguage::Instance()->GetText(QString::number(id)); });
}
