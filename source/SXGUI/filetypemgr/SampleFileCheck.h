// The checks a sample file passes before the file-type manager adds its type: it
// has a suffix, its type is not listed yet, and it holds 80 bytes to 1 GiB (both
// bounds included); then a text must be obtainable from it. User-interface thread,
// but for SampleYieldsText, which may take as long as an extractor (a worker's).
#pragma once

#include <QMessageBox>
#include <QString>

class CFileTypeEdits;
class QFileInfo;

struct SSampleRefusal {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString message;  // empty: the file may be tested
};

// The extension a sample file stands for: "." and its suffix in lower case.
QString SampleExtension(const QFileInfo& file);
// Why the file cannot stand for a type to add, when it cannot.
SSampleRefusal CheckSampleFile(const QFileInfo& file, const CFileTypeEdits& edits);
// Whether a text can be obtained from the file.
bool SampleYieldsText(const QString& path);
