// Collects the lines written through Qt's message handler (qDebug, qWarning...)
// while it lives, for tests of diagnostics. One at a time; thread of the test.
#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace sxtest {

class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList Lines() const;
    // The captured lines that start with prefix.
    QStringList LinesStartingWith(const QString& prefix) const;

private:
    QtMessageHandler m_previous;
};

}  // namespace sxtest
