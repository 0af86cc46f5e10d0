// The attribute pane's placeholder; see the header.
#include "preview/FileAttribute.h"

CFileAttribute::CFileAttribute(QWidget* parent) : CFileElementInfo(parent) {}

void CFileAttribute::Load(const QString&) {
    loaded = true;
    emit loadFinish();
}
