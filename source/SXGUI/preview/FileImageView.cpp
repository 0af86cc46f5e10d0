// The picture view's placeholder; see the header.
#include "preview/FileImageView.h"

CFileImageView::CFileImageView(QWidget* parent) : QScrollArea(parent) {}

bool CFileImageView::LoadImage(const QString&) {
    return false;
}
