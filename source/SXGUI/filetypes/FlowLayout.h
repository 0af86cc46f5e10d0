// A layout that places its items from left to right in lines and starts a new
// line when the next item would pass the right edge, the way words wrap in a
// paragraph; its height depends on the width it gets (height for width). An item
// stays on its line only when it ends left of the area's last pixel column; the
// first item of a line never wraps (a wide one overflows to the right). Spacings
// below 0 come from the parent widget's style or the parent layout, else from the
// style's push-button spacing of each item's widget. Owns its items. Main thread.
#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

class FlowLayout : public QLayout {
public:
    FlowLayout(int margin, int hSpacing, int vSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    int horizontalGap() const;
    int verticalGap() const;

private:
    // Lays the items out in rect (or only measures); the height used.
    int placeItems(const QRect& rect, bool measureOnly) const;
    int parentSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
};
