// The result list's snippet tool tip; see the header.
#include "window/SnippetToolTip.h"

#include <QCursor>
#include <QHelpEvent>
#include <QThread>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "filetypes/Theme.h"
#include "search/StoredTextReader.h"
#include "window/TreeWidget.h"

namespace {

// Searches of this type show the list's ordinary tool tip.
constexpr int kNoSnippetType = 3;

}  // namespace

// The filter sits on the viewport, since that is the widget the list's tool-tip events are sent
// to.
CSnippetToolTip::CSnippetToolTip(CTreeWidget* list, QueryFn query, ReadFn read)
    : QObject(list), m_pList(list), m_query(std::move(query)), m_read(std::move(read)) {
    m_pList->viewport()->installEventFilter(this);
}

// The text is escaped first, so markup inside a file's text stays literal. The marks are escaped
// before the search as well, because they are looked for in text that has already been escaped.
QString CSnippetToolTip::SnippetHtml(const QString& snippet, const QString& color) {
    QString html = snippet.toHtmlEscaped();
    html.replace(QString::fromLatin1(kSnippetStartMark).toHtmlEscaped(),
                 QStringLiteral("<b><font color=\"%1\">").arg(color));
    html.replace(QString::fromLatin1(kSnippetEndMark).toHtmlEscaped(),
                 QStringLiteral("</font></b>"));
    return html;
}

bool CSnippetToolTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pList->viewport() || event->type() != QEvent::ToolTip) {
        return false;
    }
    auto* help = static_cast<QHelpEvent*>(event);
    return OnToolTip(help->pos(), help->globalPos());
}

// True means the event is used up, even when a snippet is still to be read and nothing shows yet;
// false leaves it to the list and its ordinary tool tip.
bool CSnippetToolTip::OnToolTip(const QPoint& pos, const QPoint& globalPos) {
    QTreeWidgetItem* row = m_pList->itemAt(pos);
    const Query query = m_query();
    if (row == nullptr || query.inverse || query.searchType == kNoSnippetType) {
        return false;
    }
    const QString cached = row->data(CTreeWidget::ColName, CTreeWidget::RoleSnippet).toString();
    if (!cached.isEmpty()) {
        Show(cached, globalPos);
        return true;
    }
    const qint64 fileId = row->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong();
    const uint libraryId = row->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt();
    StartReading(fileId, libraryId, query);
    return true;
}

void CSnippetToolTip::StartReading(qint64 fileId, uint libraryId, const Query& query) {
    // One at a time: a hover while one is read shows nothing.
    if (m_bReading.exchange(true)) {
        // exchange sets the flag and returns its former value in one step, so true here means
        // another read is under way.
        return;
    }
    // Held by both lambdas: the thread fills it, and the finished handler reads it once the thread
    // is through.
    auto snippet = std::make_shared<QString>();
    // A copy, so the thread touches no member of this object.
    const ReadFn read = m_read;
    QThread* thread = QThread::create([read, fileId, libraryId, query, snippet] {
        read(fileId, query.pattern, query.searchType, *snippet, libraryId);
    });
    // With this object as context the handler runs on its thread, not on the reading one, and is
    // dropped if the object is gone. The flag is cleared for an empty result too, or no later
    // hover could read.
    connect(thread, &QThread::finished, this, [this, fileId, libraryId, snippet] {
        m_bReading = false;
        OnRead(fileId, libraryId, *snippet);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

// Looks the row up afresh instead of keeping its pointer, which could dangle after the list was
// refilled. File id and library must both match; null when the row is no longer there.
QTreeWidgetItem* CSnippetToolTip::FindRow(qint64 fileId, uint libraryId) const {
    for (QTreeWidgetItemIterator it(m_pList); *it != nullptr; ++it) {
        const QTreeWidgetItem* row = *it;
        if (row->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong() == fileId &&
            row->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt() == libraryId) {
            return *it;
        }
    }
    return nullptr;
}

void CSnippetToolTip::OnRead(qint64 fileId, uint libraryId, const QString& snippet) {
    QTreeWidgetItem* row = FindRow(fileId, libraryId);
    // An empty snippet is not kept: the next hover tries again.
    if (row == nullptr || snippet.isEmpty()) {
        return;
    }
    row->setData(CTreeWidget::ColName, CTreeWidget::RoleSnippet, snippet);
    const QPoint cursor = QCursor::pos();
    // The pointer may have moved during the read: the tip opens at its present place, and only if
    // the same row is under it.
    if (m_pList->itemAt(m_pList->viewport()->mapFromGlobal(cursor)) == row) {
        Show(snippet, cursor);
    }
}

// Rows keep the raw snippet, so the colour is taken from the theme at each showing and a cached
// snippet follows a theme change.
void CSnippetToolTip::Show(const QString& snippet, const QPoint& globalPos) const {
    const QString color = CTheme::Instance()->GetColor(HitText).name();
    QToolTip::showText(globalPos, SnippetHtml(snippet, color), m_pList->viewport());
}
