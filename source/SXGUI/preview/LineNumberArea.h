// The text viewer's line-number gutter: a child widget as wide as the viewer says,
// painted by the viewer. Hidden until line numbers are asked for. Main thread.
#pragma once

#include <QWidget>

class CTextViewer;

class CLineNumberArea : public QWidget {
public:
    explicit CLineNumberArea(CTextViewer* viewer);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CTextViewer* viewer;
};
