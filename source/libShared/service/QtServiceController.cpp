// Client side of a user's service; see the header for the socket protocol.
#include "service/QtServiceController.h"

#include "core/AppPath.h"
#include "log/Logger.h"
#include "service/CommandWait.h"
#include "service/QtUnixSocket.h"
#include "service/ServiceName.h"
#include "service/ServiceUnitFile.h"
#include "system/GuiSystemUtil.h"
#include "system/SystemUtil.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

class QtServiceControllerPrivate {
public:
    explicit QtServiceControllerPrivate(const QString& name) : serviceName(name) {}
    const QString serviceName;
};

namespace {

// The unit file can be edited by its user: start only an absolute path to an
// executable regular file.
bool IsStartableProgram(const QString& program) {
    // An empty path is refused here as well, which covers a unit file without a SourcePath entry.
    const QFileInfo file(program);
    return file.isAbsolute() && file.isFile() && file.isExecutable();
}

// The answer is what arrives first, up to its first zero byte.
QByteArray ReadAnswer(QtUnixSocket& socket) {
    QByteArray answer = socket.readAll();
    const int nul = answer.indexOf('\0');
    return nul < 0 ? answer : answer.left(nul);
}

}  // namespace

QtServiceController::QtServiceController(const QString& name)
    : d_ptr(std::make_unique<QtServiceControllerPrivate>(name)) {}

QtServiceController::~QtServiceController() = default;

QString QtServiceController::serviceName() const {
    return d_ptr->serviceName;
}

bool QtServiceController::isInstalled() const {
    return QFileInfo::exists(UnitFilePath(d_ptr->serviceName));
}

// Probes by connecting and sends no command; the connection ends with the local socket object.
bool QtServiceController::isRunning() const {
    QtUnixSocket socket;
    return socket.connectTo(socketPath(d_ptr->serviceName));
}

bool QtServiceController::start() {
    return start(QStringList());
}

bool QtServiceController::start(const QStringList& arguments) {
    // False also means "already running", so a caller cannot take it as a failed launch without
    // asking isRunning.
    if (!isInstalled() || isRunning()) {
        return false;
    }
    const QString program = serviceFilePath();
    if (!IsStartableProgram(program)) {
        SX_LOG(QString("Service %1 not started: its program path is not an executable file.")
                   .arg(d_ptr->serviceName));
        return false;
    }
    // True means that the process was launched, not that it listens yet; isRunning may still say
    // no for a moment.
    return StartDetached(program, arguments, QDir::currentPath());
}

bool QtServiceController::stop() {
    // True means that the service agreed to end, not that it has ended. Until its socket stops
    // accepting connections, start refuses to launch a new one.
    return sendRawCommand(d_ptr->serviceName, "terminate");
}

bool QtServiceController::pause() {
    return sendRawCommand(d_ptr->serviceName, "pause");
}

bool QtServiceController::resume() {
    return sendRawCommand(d_ptr->serviceName, "resume");
}

bool QtServiceController::sendCommand(int code) {
    // sendCommand(7) sends "num:7" and the line end.
    return sendRawCommand(d_ptr->serviceName, "num:" + QString::number(code));
}

bool QtServiceController::uninstall() {
    // Done before the check of the unit file, so the autostart entry is dealt with even when that
    // file is already gone. A running service is not stopped.
    WriteAutostartEntry(false, QString());
    const QString unitFile = UnitFilePath(d_ptr->serviceName);
    if (!QFileInfo::exists(unitFile)) {
        // Nothing left to remove counts as success, so a repeated call returns true.
        return true;
    }
    return QFile::remove(unitFile);
}

QString QtServiceController::serviceFilePath() const {
    if (!isInstalled()) {
        return QString();
    }
    const std::unique_ptr<QSettings> unit = OpenUnitFile(d_ptr->serviceName);
    unit->beginGroup("Unit");
    // A missing key gives an empty string, the same result as for a service that is not installed.
    const QString program = unit->value("SourcePath").toString();
    unit->endGroup();
    return program;
}

bool QtServiceController::sendRawCommand(const QString& name, const QString& command) {
    QtUnixSocket socket;
    if (!socket.connectTo(socketPath(name))) {
        return false;
    }
    socket.write((command + "\r\n").toLatin1());
    // Pushes the command out before the wait for its answer begins.
    socket.flush();
    const int waitMs = ServiceCommandWaitMs();
    if (!socket.waitForReadyRead(waitMs)) {
        // A closed connection is a plain "no"; a silent service is worth a line.
        if (socket.error() == QAbstractSocket::SocketTimeoutError) {
            SX_LOG(QString("Service %1 did not answer within %2 ms.").arg(name).arg(waitMs));
        }
        return false;
    }
    const QByteArray answer = ReadAnswer(socket);
    socket.close();
    // The comparison is exact: any other text, an empty answer or "true" followed by a line end
    // counts as a refusal. Bytes after a zero byte were already cut off.
    return answer == "true";
}

QString QtServiceController::socketPath(const QString& name) {
    // The account part comes from the real uid, not the effective one. Commands and the running
    // check all build the path here, so they address the same socket for a given name.
    return GetRpcPath(FilterServiceName(name) + "." + AccountNameOrUid(::getuid()));
}
