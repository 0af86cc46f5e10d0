// Collects what the process writes to standard output (the log lines of WriteLog
// go there) while it lives: file descriptor 1 is pointed at a file below the test
// root and restored on destruction. One at a time; thread of the test, and other
// threads' output in the meantime is captured too.
#pragma once

#include <QString>
#include <QStringList>

namespace sxtest {

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written so far, one entry per line.
    QStringList Lines();
    // The captured lines that contain text.
    QStringList LinesContaining(const QString& text);

private:
    QString m_path;
    int m_saved = -1;
};

}  // namespace sxtest
