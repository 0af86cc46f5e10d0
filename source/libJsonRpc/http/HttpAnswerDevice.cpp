// The server's side of one HTTP connection (see HttpAnswerDevice.h).
#include "http/HttpAnswerDevice.h"

// Turns each whole answer into a signal carrying its JSON and status. The constructor opens the
// device itself, so it is usable at once.
CHttpAnswerDevice::CHttpAnswerDevice(QObject* parent) : QIODevice(parent) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 CHttpAnswerDevice::readData(char* data, qint64 maxSize) {
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

void CHttpAnswerDevice::WriteAnswer(const QByteArray& json, int status) {
    emit answerWritten(json, status);
}

qint64 CHttpAnswerDevice::writeData(const char* data, qint64 size) {
    // QIODevice takes -1 as a write error.
    Q_UNUSED(data)
    Q_UNUSED(size)
    return -1;
}
