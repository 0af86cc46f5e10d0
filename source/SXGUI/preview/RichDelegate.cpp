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
#include <memory>

#include "filetypes/Language.h"
#include "filetypes/Theme.h"
#include "preview/HitRecord.h"

namespace {

// Draws an item's text as HTML through a QTextDocument and leaves the rest of the cell to the
// style. paint builds the document, Elide shortens it with the help of PrefixWidth, and the style
// draws the cell from an option whose text was cleared before the document goes on top. sizeHint
// measures the uncut text, and helpEvent puts the same hit colours into rich tool tips. Documents
// are built anew for each call and the colours are read from the theme each time, so a theme
// change leaves nothing stale here.
bool RightToLeft() {
    const CLanguage* language = CLanguage::Instance();
    return language && language->IsRightToLeft();
}

const QString kEllipsis = QStringLiteral("...");

// The width document takes laid out with only its first length characters.
qreal PrefixWidth(const QTextDocument& document, int length) {
    // Removing text destroys what is measured, so each probe works on its own clone and the
    // caller's document stays whole. length must be a valid cursor position of the document.
    const std::unique_ptr<QTextDocument> prefix(document.clone());
    QTextCursor cursor(prefix.get());
    cursor.setPosition(length);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    prefix->adjustSize();
    return prefix->size().width();
}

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
    const qreal room = width - QFontMetricsF(option.font).horizontalAdvance(kEllipsis);
    // The longest prefix that fits beside the ellipsis, found by halving: each probe
    // lays the cell out once, where a character at a time took 60 ms to paint a
    // pane of 14 snippets. The whole text does not fit; none of it always does.
    int fits = 0;
    // characterCount() includes the final paragraph separator, so one less is the last cursor
    // position. Throughout the loop a prefix of fits characters is taken to fit and one of over
    // characters is not. With 20 characters and room for 7, the probes 10, 5, 7 and 8 end with
    // fits at 7.
    int over = document.characterCount() - 1;
    while (over - fits > 1) {
        const int middle = (fits + over) / 2;
        (PrefixWidth(document, middle) <= room ? fits : over) = middle;
    }
    if (fits > 0 && document.characterAt(fits - 1).isHighSurrogate()) {
        --fits;  // a pair is kept or cut whole
    }
    QTextCursor cursor(&document);
    cursor.setPosition(fits);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Inserted text takes the character format at the cursor, so a cut inside a hit gives the dots
    // the hit's look.
    cursor.insertText(kEllipsis);
}

void CRichDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The base class gets the untouched option, as it fills in its own copy from the index.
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
    // The sheet must be set before setHtml, because Qt applies it while parsing and a later change
    // does not touch content already there.
    document.setDefaultStyleSheet(HitStyleSheet());
    document.setHtml(item.text);
    document.setDefaultFont(item.font);
    document.setDocumentMargin(0);
    document.setTextWidth(item.rect.width());
    document.adjustSize();
    // Elide compares laid-out widths, so it has to come after the font, margin and text width are
    // set.
    Elide(document, item);

    // With the text left in, the style would also draw the raw HTML, tags included, beneath the
    // document.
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
    // The clip is given in the translated coordinates, where the document's corner is 0,0: a text
    // rectangle of 200 x 20 at 40,10 becomes 200 x 20 at 0,0. The surrounding save and restore
    // keep the shift and the clip from reaching whatever the painter draws next.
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
    // idealWidth() is the width the text really uses, not the text width set above.
    return QSize(int(document.idealWidth()), int(document.size().height()));
}

bool CRichDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString tip = index.data(Qt::ToolTipRole).toString();
    // An empty or plain tip is not taken for rich text, so the base class handles it along with
    // all other help events.
    if (event->type() != QEvent::ToolTip || !view || !Qt::mightBeRichText(tip)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // A tool tip's label knows no style sheet of ours: the sheet travels in the text.
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("<style>%1</style>").arg(HitStyleSheet()) + tip,
                       view->viewport(), view->visualRect(index));
    return true;
}
