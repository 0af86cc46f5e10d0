// The attribute pane; see the header.
#include "preview/FileAttribute.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <memory>

#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "filetypes/ListTexts.h"
#include "preview/LinkPolicy.h"
#include "preview/PaneTask.h"

namespace {

// Text ids: column titles, the spinner's text and the attribute names.
constexpr int kAttributeName = 1318;
constexpr int kAttributeValue = 1319;
constexpr int kLoading = 1354;
constexpr int kName = 1003;
constexpr int kFolder = 1004;
constexpr int kModified = 1006;
constexpr int kSize = 1007;
constexpr int kNameColumnWidth = 180;

// What the worker reads of a file; plain values, so no file-system object
// crosses threads.
struct FileFacts {
    bool exists = false;
    QString path;
    QString name;
    QString folder;
    qint64 size = 0;
    QDateTime modified;
};

FileFacts ReadFacts(const QString& file) {
    const QFileInfo info(file);
    FileFacts facts;
    facts.exists = info.exists();
    if (facts.exists) {
        facts.path = info.absoluteFilePath();
        facts.name = info.fileName();
        facts.folder = info.absolutePath();
        facts.size = info.size();
        facts.modified = info.lastModified();
    }
    return facts;
}

QTreeWidgetItem* Row(int nameId, const QString& plainValue, const QString& target = QString()) {
    auto* row = new QTreeWidgetItem(QStringList{ListText(nameId), plainValue.toHtmlEscaped()});
    if (!target.isEmpty()) {
        row->setData(1, kAttributeTargetRole, target);
    }
    return row;
}

QList<QTreeWidgetItem*> Rows(const FileFacts& facts) {
    return {
        Row(kName, facts.name, facts.path),
        Row(kFolder, facts.folder, facts.folder),
        Row(kSize, formatByteSize(facts.size)),
        Row(kModified, QLocale().toString(facts.modified, QLocale::ShortFormat)),
    };
}

}  // namespace

CFileAttribute::CFileAttribute(QWidget* parent) : CFileElementInfo(parent) {
    SetUpTwoColumns(kNameColumnWidth, kAttributeName, kAttributeValue);
    disconnect(this, &QTreeWidget::itemActivated, nullptr, nullptr);
    disconnect(this, &QWidget::customContextMenuRequested, nullptr, nullptr);
    setContextMenuPolicy(Qt::NoContextMenu);
    setRootIsDecorated(false);  // a flat list of rows, no groups
    connect(this, &QTreeWidget::itemActivated, this, &CFileAttribute::onItemActivated);
}

void CFileAttribute::Load(const QString& file) {
    loaded = true;
    auto facts = std::make_shared<FileFacts>();
    // The file may sit on a slow or hung mount: even its existence is asked there.
    if (!RunPaneTask(
            this, [facts, file] { *facts = ReadFacts(file); }, ListText(kLoading), true)) {
        return;
    }
    if (facts->exists) {
        const bool blocked = blockSignals(true);
        addTopLevelItems(Rows(*facts));
        blockSignals(blocked);
    }
    // Also for a missing file: the file viewer waits for this before it lets go.
    emit loadFinish();
    if (facts->exists) {
        GAnalytics::instance()->sendEvent(QStringLiteral("file_view"),
                                          QStringLiteral("file_attribute"));
    }
}

void CFileAttribute::onItemActivated(QTreeWidgetItem* item, int column) {
    if (!item || column != 1) {
        return;
    }
    const QString target = item->data(1, kAttributeTargetRole).toString();
    if (target.isEmpty() || !QFileInfo::exists(target)) {
        return;
    }
    CLinkPolicy::Follow(QUrl::fromLocalFile(target).toString(), this);
}
