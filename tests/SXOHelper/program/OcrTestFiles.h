// Files and processes for the OCR helper's tests: PNG images of text lines drawn
// by ocr_render_text, image-only PDFs made by img2pdf, an OCR helper program
// started as a child, and plain JSON-RPC calls to it.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace ocrtest {

// Draws the lines into a PNG at path, turned by 180 degrees when turned is true;
// a single line " " gives a blank page.
bool RenderText(const QString& path, const QStringList& lines, bool turned = false);
// One PDF page per image, in order.
bool MakePdf(const QString& path, const QStringList& images);

// Starts program with env added to ours; returns once it listens on its socket
// (or it ended, or 20 s passed).
std::unique_ptr<QProcess> StartHelper(const QString& program, const QProcessEnvironment& env);
// The helper's socket path in this test's data root.
QString HelperSocketPath();

// Calls "SXRpcServer.OCR.<method>" on a new connection and returns the result;
// an invalid QVariant when there was no answer or an error.
QVariant Call(const QString& method, const QVariantList& params = {});

}  // namespace ocrtest
