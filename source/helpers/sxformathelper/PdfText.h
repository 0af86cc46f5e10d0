// The PDF branch of sxformathelper: the text of a PDF through libPdfCore's
// GetPdfText, into a buffer of the text limit's size. One thread.
#pragma once

#include <QByteArray>
#include <QString>

// The UTF-8 bytes the library wrote, unchanged; empty when it gave no text.
QByteArray extractPdfText(const QString& path);
