// Capturing Qt's message lines in tests; see the header.
#include "MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace sxtest {

namespace {

// Gathers Qt's messages in one process-wide list, because a message handler is a plain function
// with no object to write to. The constructor installs the handler and empties the list, readers
// get a copy, and the destructor puts the previous handler back. The mutex guards the list, as
// other threads may log meanwhile.
QMutex g_mutex;
QStringList g_lines;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&g_mutex);
    g_lines << message;
}

}  // namespace

MessageCapture::MessageCapture() : m_previous(qInstallMessageHandler(Collect)) {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

MessageCapture::~MessageCapture() {
    qInstallMessageHandler(m_previous);
}

QStringList MessageCapture::Lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList MessageCapture::LinesStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& line : Lines()) {
        if (line.startsWith(prefix)) {
            matching << line;
        }
    }
    return matching;
}

}  // namespace sxtest
