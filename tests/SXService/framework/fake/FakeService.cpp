// The framework's test service; see the header.
#include "FakeService.h"

#include "service/ServiceName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <memory>
#include <thread>

namespace {

// Commands at and above this set the flags instead.
constexpr int kSetFlagsBase = 1000;

QString Pid() {
    return QString("pid=%1").arg(::getpid());
}

QString Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return QString::number(mask, 8).rightJustified(4, '0');
}

}  // namespace

CFakeService::CFakeService(int argc, char** argv)
    : QtService<QCoreApplication>(argc, argv, IndexServiceName()) {
    setServiceFlags(qEnvironmentVariableIntValue("FAKE_SERVICE_FLAGS"));
}

void CFakeService::log(const QString& line) const {
    QFile file(qEnvironmentVariable("FAKE_SERVICE_LOG"));
    if (file.open(QIODevice::Append)) {
        file.write((line + '\n').toUtf8());
    }
}

void CFakeService::start() {
    const QString run = qEnvironmentVariableIsSet("QTSERVICE_RUN")
                            ? qEnvironmentVariable("QTSERVICE_RUN")
                            : QString("-");
    log(QString("start %1 run=%2 umask=%3 cwd=%4 args=%5")
            .arg(Pid(), run, Umask(), QDir::currentPath(),
                 QCoreApplication::arguments().join('|')));
    // A thread of the service asks for the stop while the main thread waits for
    // that thread, as the index service's status thread does while its stop hook
    // joins it.
    if (qEnvironmentVariableIsSet("FAKE_SERVICE_REQUEST_STOP")) {
        std::thread asking([] { QtServiceBase::requestStop(); });
        asking.join();
    }
    if (qEnvironmentVariableIsSet("FAKE_SERVICE_QUIT_CODE")) {
        QCoreApplication::exit(qEnvironmentVariableIntValue("FAKE_SERVICE_QUIT_CODE"));
    }
}

void CFakeService::stop() {
    log("stop " + Pid());
}

void CFakeService::pause() {
    log("pause " + Pid());
}

void CFakeService::resume() {
    log("resume " + Pid());
}

void CFakeService::processCommand(int code) {
    if (code >= kSetFlagsBase) {
        setServiceFlags(code - kSetFlagsBase);
    }
    log(QString("command %1 %2").arg(code).arg(Pid()));
}

void CFakeService::createApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsSet("FAKE_SERVICE_FRAMEWORK_APP")) {
        QtService<QCoreApplication>::createApplication(argc, argv);
    }
}

bool CFakeService::acquireInstance() {
    return !qEnvironmentVariableIsSet("FAKE_SERVICE_REFUSE");
}

int main(int argc, char** argv) {
    // Like the index service, the application comes first (the control runs need
    // it too), unless the framework is to make it or none is wanted.
    std::unique_ptr<QCoreApplication> app;
    if (!qEnvironmentVariableIsSet("FAKE_SERVICE_NO_APP") &&
        !qEnvironmentVariableIsSet("FAKE_SERVICE_FRAMEWORK_APP")) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    CFakeService service(argc, argv);
    return service.exec();
}
