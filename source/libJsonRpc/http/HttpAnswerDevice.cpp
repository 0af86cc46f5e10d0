// The server's side of one HTTP connection (see HttpAnswerDevice.h).
#include "http/HttpAnswerDevice.h"

CHttpAnswerDevice::CHttpAnswerDevice(QObject* parent) : QIODevice(parent) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 CHttpAnswerDevice::readData(char* data, qint64 maxSize) {
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}

qint64 CHttpAnswerDevice::writeData(const char* data, qint64 size) {
    emit answerWritten(QByteArray(data, static_cast<int>(size)));
    return size;
}
