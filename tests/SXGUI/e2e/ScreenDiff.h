// How far two screenshots differ inside one area of the screen (the program's
// window, say): the share of its pixels whose colours differ; and whether an area
// holds text. The end-to-end tests tell with them whether the program shows the
// same state again after a restart, and when a row has arrived.
// Test thread only.
#pragma once

#include <QRect>
#include <QString>

namespace sxtest {

// The share (0 to 1) of the pixels that differ between areaA of the PNG file fileA
// and areaB of fileB, both cut to the smaller width and height (a window that
// moved is compared with itself); -1 when a file cannot be read or an area lies
// outside its picture.
double DifferingShare(const QString& fileA, QRect areaA, const QString& fileB, QRect areaB);
// The number of dark pixels (text, say) in area of the PNG file; -1 when the file
// cannot be read or area lies outside its picture.
int DarkPixels(const QString& file, const QRect& area);

}  // namespace sxtest
