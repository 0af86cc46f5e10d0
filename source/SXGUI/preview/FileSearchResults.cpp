// The search-results pane; see the header.
#include "preview/FileSearchResults.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QTextDocumentFragment>

#include "analytics/GAnalytics.h"
#include "desktop/FileOperations.h"
#include "filetypes/ListTexts.h"

namespace {

// Fills the context menu of the hit list and turns its rows into plain text. The tree has two
// levels: groups at the top and hits below them, with an HTML snippet in column 1. The menu's
// actions lead to CopyText and ClearFindResults, which also emits clearFindMarks for the text
// view.
constexpr int kCopy = 1026;
constexpr int kClearFindResults = 1316;

// A snippet as the user reads it: markup dropped and entities decoded.
QString PlainSnippet(const QTreeWidgetItem* row) {
    return QTextDocumentFragment::fromHtml(row->text(1)).toPlainText();
}

}  // namespace

CFileSearchResults::CFileSearchResults(QWidget* parent) : CFileElementInfo(parent) {
    SetColumnCount(2);
    SetRichColumn(1);
    loaded = true;
}

// A single hit gives its snippet alone, without the text of column 0 or a line end; a group
// without hits gives an empty string.
QString CFileSearchResults::CopyText(QTreeWidgetItem* item) {
    if (!UtilGui::IsTopLevelItem(this, item)) {
        return PlainSnippet(item);
    }
    QString text;
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* row = item->child(i);
        text += row->text(0) + QLatin1Char('\t') + PlainSnippet(row) + QLatin1Char('\n');
    }
    return text;
}

void CFileSearchResults::ClearFindResults() {
    while (topLevelItemCount() > 1) {
        // takeTopLevelItem gives up ownership, hence the delete. The next group moves up to index
        // 1, so the index stays fixed.
        delete takeTopLevelItem(1);
    }
    collapseAll();
    emit clearFindMarks();
}

void CFileSearchResults::onContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item) {
        return;
    }
    QMenu menu(this);
    menu.addAction(ListText(kCopy), this, [this, item] {
        QApplication::clipboard()->setText(CopyText(item));
        GAnalytics::instance()->sendEvent(QStringLiteral("file_view"), QStringLiteral("copy"));
    });
    AddCommonMenuItems(&menu, currentItem());
    menu.addAction(ListText(kClearFindResults), this, &CFileSearchResults::ClearFindResults);
    menu.exec(QCursor::pos());
}
