// Fixtures for the document text access tests: documents written in the test's
// data root, small real images and zips, the stand-in helper programs built beside
// the tests (fakes/), and checks that no extraction segment is left behind.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace doctest {

// Writes bytes to <test root>/docs/<name>; returns the path.
QString WriteDoc(const QString& name, const QByteArray& bytes);

// A real, uncompressed 24-bit BMP image of width x height pixels.
QByteArray Bmp(int width, int height);

// A zip at <test root>/docs/<name> holding one member with content (zip command).
QString MakeZip(const QString& name, const QByteArray& content);

// The path of a stand-in program: fake_extractor_echo, fake_sxohelper...
QString FakeProgram(const char* name);

// The lines of a text file (empty lines dropped).
QStringList ReadLines(const QString& path);

// Extraction segments of this process still in /dev/shm.
QStringList LeftSegments();

// Ends every helper a fake OCR helper log names ("start <pid>") that still runs.
void EndLoggedHelpers(const QString& logPath);

}  // namespace doctest
