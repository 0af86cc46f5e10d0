// Paints a cell's text as HTML (so a hit snippet shows its hit in bold colour),
// cut with "..." at the end when it does not fit, laid out right to left when the
// user-interface language is written so. Empty cells are left to the plain
// styled delegate. Hits in the cell and in its rich tool tip take the colours of
// the style in force each time they are shown. Main thread.
#pragma once

#include <QStyledItemDelegate>

class QTextDocument;

class CRichDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Cuts document, laid out, to the longest start that fits option's width with
    // "..." after it; leaves a document that fits as it is.
    static void Elide(QTextDocument& document, const QStyleOptionViewItem& option);

private:
    static QString HitStyleSheet();
};
