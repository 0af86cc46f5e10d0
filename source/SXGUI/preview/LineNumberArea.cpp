// The line-number gutter; see the header.
#include "preview/LineNumberArea.h"

#include "preview/TextViewer.h"

// Holds nothing but its viewer, which is also its Qt parent and so deletes it; width and painting
// both come from there.
CLineNumberArea::CLineNumberArea(CTextViewer* viewer) : QWidget(viewer), viewer(viewer) {
    hide();
}

QSize CLineNumberArea::sizeHint() const {
    return QSize(viewer->lineNumberAreaWidth(), 0);
}

void CLineNumberArea::paintEvent(QPaintEvent* event) {
    viewer->lineNumberAreaPaintEvent(event);
}
