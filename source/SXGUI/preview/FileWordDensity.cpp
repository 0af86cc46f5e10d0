// The word-density pane's placeholder; see the header.
#include "preview/FileWordDensity.h"

CFileWordDensity::CFileWordDensity(QWidget* parent, CMsgLoop*) : CFileElementInfo(parent) {}

void CFileWordDensity::Load(const QString&) {
    loaded = true;
    emit loadFinish();
}
