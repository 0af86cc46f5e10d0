// The image view's label: shows its pixmap scaled to the label's own size, drawing
// only the part that is exposed. QLabel's own scaled drawing keeps a copy of the
// whole picture scaled to the label, which at three times a 24-megapixel picture
// would be 860 MB. User-interface thread.
#pragma once

#include <QLabel>

class CImageLabel : public QLabel {
public:
    CImageLabel() = default;

protected:
    void paintEvent(QPaintEvent* event) override;
};
