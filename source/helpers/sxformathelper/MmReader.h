// Reader of .mm mind maps (XML): the TEXT attribute of every node element that has
// an attribute whose local name contains TEXT (TEXT, LOCALIZED_TEXT), one per line;
// a map whose nodes have no such attribute gives the texts of its p elements
// instead. The file is read up to its first NUL byte, as a stream (see
// CMmTextStream): the read ends once the text reaches the limit. One thread;
// throws nothing.
#pragma once

#include <QString>
#include <QtGlobal>

void extractMm(QString& text, const QString& path, qint64 limit);
