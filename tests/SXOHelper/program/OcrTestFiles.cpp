// Files and processes for the OCR helper's tests.
#include "OcrTestFiles.h"

#include <QLocalSocket>

#include "QJsonRpcMessage.h"
#include "QJsonRpcSocket.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace ocrtest {

// True only if the tool ended by itself within 30 seconds with exit code 0. A tool still running
// then is killed when the QProcess goes out of scope.
bool RenderText(const QString& path, const QStringList& lines, bool turned) {
    QProcess render;
    render.setProcessChannelMode(QProcess::ForwardedChannels);
    render.start(SX_OCR_RENDER_TEXT, QStringList{path, turned ? "180" : "0"} + lines);
    return render.waitForFinished(30000) && render.exitStatus() == QProcess::NormalExit &&
           render.exitCode() == 0;
}

bool MakePdf(const QString& path, const QStringList& images) {
    QProcess convert;
    convert.setProcessChannelMode(QProcess::ForwardedChannels);
    // The "--" ends the options, so an image path starting with a dash is still taken as a file.
    convert.start(SX_IMG2PDF, QStringList{"-o", path, "--"} + images);
    return convert.waitForFinished(30000) && convert.exitStatus() == QProcess::NormalExit &&
           convert.exitCode() == 0;
}

QString HelperSocketPath() {
    return GetRpcPath("SXRpcServer.OCR");
}

// The caller owns the helper; destroying the QProcess kills it if it still runs.
std::unique_ptr<QProcess> StartHelper(const QString& program, const QProcessEnvironment& env) {
    auto helper = std::make_unique<QProcess>();
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        // Replaces an inherited variable of the same name.
        merged.insert(name, env.value(name));
    }
    helper->setProcessEnvironment(merged);
    helper->setProcessChannelMode(QProcess::ForwardedChannels);
    helper->start(program, QStringList());
    QProcess* raw = helper.get();
    sxtest::WaitUntil(
        [raw] {
            // Stops the wait early when the program failed to start or has ended. The result is
            // returned either way, so callers check state() themselves.
            if (raw->state() == QProcess::NotRunning) {
                return true;
            }
            QLocalSocket probe;
            // Only a successful connection shows that the helper listens; a running process may
            // not have its socket yet.
            probe.connectToServer(HelperSocketPath());
            return probe.waitForConnected(200);
        },
        20000);
    return helper;
}

// Waits up to 5 seconds to connect and 60 for the answer.
QVariant Call(const QString& method, const QVariantList& params) {
    QLocalSocket device;
    device.connectToServer(HelperSocketPath());
    if (!device.waitForConnected(5000)) {
        return QVariant();
    }
    QJsonRpcSocket socket(&device);
    const QJsonRpcMessage request = QJsonRpcMessage::createRequest(
        "SXRpcServer.OCR." + method, QJsonArray::fromVariantList(params));
    const QJsonRpcMessage answer = socket.sendMessageBlocking(request, 60000);
    // An error reply or a missing answer is not a Response, so both give the invalid QVariant.
    if (answer.type() != QJsonRpcMessage::Response) {
        return QVariant();
    }
    return answer.result().toVariant();
}

}  // namespace ocrtest
