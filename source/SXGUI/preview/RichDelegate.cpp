// The rich-text cell painter; see the header.
#include "preview/RichDelegate.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include "filetypes/Language.h"
#include "filetypes/Theme.h"
#include "preview/HitRecord.h"

namespace {

bool RightToLeft() {
    const CLanguage* language = CLanguage::Instance();
    return language && language->IsRightToLeft();
}

const QString kEllipsis = QStringLiteral("...");

}  // namespace

QString CRichDelegate::HitStyleSheet() {
    const CTheme* theme = CTheme::Instance();
    return CHitRecord::StyleSheet(theme->GetColor(ThemeColorRole::HitText),
                                  theme->GetColor(ThemeColorRole::HitSecondary));
}

void CRichDelegate::Elide(QTextDocument& document, const QStyleOptionViewItem& option) {
    const int width = option.rect.width();
    if (document.size().width() <= width) {
        return;
    }
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    const int ellipsis = QFontMetrics(option.font).horizontalAdvance(kEllipsis);
    while (document.size().width() > width - ellipsis && cursor.position() > 0) {
        cursor.deletePreviousChar();
        document.adjustSize();
    }
    cursor.insertText(kEllipsis);
}

void CRichDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const Qt::LayoutDirection direction = RightToLeft() ? Qt::RightToLeft : item.direction;
    QTextOption textOption;
    textOption.setWrapMode(item.features & QStyleOptionViewItem::WrapText
                               ? QTextOption::WordWrap
                               : QTextOption::ManualWrap);
    textOption.setTextDirection(direction);
    textOption.setAlignment(QStyle::visualAlignment(direction, item.displayAlignment));

    QTextDocument document;
    document.setDefaultTextOption(textOption);
    document.setDefaultStyleSheet(HitStyleSheet());
    document.setHtml(item.text);
    document.setDefaultFont(item.font);
    document.setDocumentMargin(0);
    document.setTextWidth(item.rect.width());
    document.adjustSize();
    Elide(document, item);

    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    context.palette.setColor(QPalette::Text, option.palette.text().color());
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    const QSize size(int(document.size().width()), int(document.size().height()));
    const QRect target = QStyle::alignedRect(direction, item.displayAlignment, size, textRect);
    painter->save();
    painter->translate(target.topLeft());
    painter->setClipRect(textRect.translated(-textRect.topLeft()));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize CRichDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (item.text.isEmpty()) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    QTextDocument document;
    document.setHtml(item.text);
    document.setTextWidth(item.rect.width());
    document.setDefaultFont(item.font);
    document.setDocumentMargin(0);
    return QSize(int(document.idealWidth()), int(document.size().height()));
}

bool CRichDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (event->type() != QEvent::ToolTip || !view || !Qt::mightBeRichText(tip)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // A tool tip's label knows no style sheet of ours: the sheet travels in the text.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<style>%1</style>").arg(HitStyleSheet()) + tip,
                       view->viewport(), view->visualRect(index));
    return true;
}
