// A stand-in for the OCR helper in tests: serves "SXRpcServer.OCR" with
// GetTextFromFile(path) on the local socket in the data root's "rpc" folder, as the
// real helper does. Its behaviour comes from the environment it inherits:
//   FAKE_OCR_MODE      "answer" (default): answers FAKE_OCR_ANSWER, a JSON value, or
//                      {"1": "ocr of <file name>"} when unset;
//                      "hang": never answers; "die": exits on the first request;
//                      "orphan": exits on the first request but leaves a child that
//                      keeps the connection open for 10 s (logged as a start too)
//   FAKE_OCR_DELAY_MS  waits this long before it listens
//   FAKE_OCR_LOG       file to which "start <pid>" and "request <path>" lines are added
//   FAKE_OCR_IDLE_MS   ends itself after this long without a request (default 30000)
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include "QJsonRpcLocalServer.h"
#include "QJsonRpcService.h"
#include "QJsonRpcServiceRequest.h"
#include "core/AppPath.h"

namespace {

void AppendLog(const QString& line) {
    const QString path = qEnvironmentVariable("FAKE_OCR_LOG");
    QFile log(path);
    if (!path.isEmpty() && log.open(QIODevice::Append)) {
        log.write((line + "\n").toUtf8());
    }
}

int EnvMs(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

}  // namespace

class CFakeOcrService : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.OCR")
public:
    explicit CFakeOcrService(QTimer& idle) : m_idle(idle) {}

public Q_SLOTS:
    QVariant GetTextFromFile(const QString& path) {
        m_idle.start();
        AppendLog("request " + path);
        const QString mode = qEnvironmentVariable("FAKE_OCR_MODE");
        if (mode == "die") {
            ::_exit(3);
        }
        if (mode == "orphan") {
            const pid_t child = ::fork();
            if (child == 0) {
                ::sleep(10);
                ::_exit(0);
            }
            AppendLog(QStringLiteral("start %1").arg(child));
            ::_exit(4);
        }
        if (mode == "hang") {
            beginDelayedResponse();
            m_kept = currentRequest();
            return QVariant();
        }
        const QByteArray answer = qgetenv("FAKE_OCR_ANSWER");
        if (answer.isEmpty()) {
            return QVariantMap{{"1", "ocr of " + QFileInfo(path).fileName()}};
        }
        // Wrapped in an array so that any JSON value, a bare string too, parses.
        return QJsonDocument::fromJson("[" + answer + "]").array().at(0).toVariant();
    }

private:
    QTimer& m_idle;
    QJsonRpcServiceRequest m_kept;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AppendLog(QStringLiteral("start %1").arg(::getpid()));
    QThread::msleep(EnvMs("FAKE_OCR_DELAY_MS", 0));
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(EnvMs("FAKE_OCR_IDLE_MS", 30000));
    QObject::connect(&idle, &QTimer::timeout, &app, &QCoreApplication::quit);
    QJsonRpcLocalServer server;
    server.addService(new CFakeOcrService(idle));
    if (!server.listenUserOnly(GetRpcPath("SXRpcServer.OCR"))) {
        return 1;
    }
    idle.start();
    return app.exec();
}

#include "FakeOcrHelper.moc"
