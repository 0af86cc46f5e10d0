// The service object's private record; see the header.
#include "framework/QtServiceBasePrivate.h"

#include "framework/QtServiceBase.h"
#include "framework/QtServiceStarter.h"
#include "framework/QtServiceSysPrivate.h"
#include "service/ServiceUnitFile.h"
#include "system/GuiSystemUtil.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

QtServiceBasePrivate::QtServiceBasePrivate(QtServiceBase* owner, const QString& name,
                                           const QStringList& arguments)
    : q_ptr(owner), m_args(arguments), m_controller(name) {}

QtServiceBasePrivate::~QtServiceBasePrivate() = default;

void QtServiceBasePrivate::buildArgv(const QStringList& args) {
    m_argvBytes.clear();
    m_argv.clear();
    for (const QString& arg : args) {
        m_argvBytes.push_back(arg.toUtf8());
    }
    for (QByteArray& bytes : m_argvBytes) {
        m_argv.push_back(bytes.data());
    }
    m_argv.push_back(nullptr);
    m_argc = static_cast<int>(args.size());
}

int QtServiceBasePrivate::run(bool asService, const QStringList& args) {
    buildArgv(args);
    if (asService) {
        m_sysd = std::make_unique<QtServiceSysPrivate>(m_serviceFlags);
        // Files the service creates get no group write and no access for others.
        ::umask(027);
    }
    q_ptr->createApplication(m_argc, m_argv.data());
    if (QCoreApplication::instance() == nullptr) {
        m_sysd.reset();
        return -1;
    }
    // Only the single instance may take the command socket's name.
    if (!q_ptr->acquireInstance()) {
        m_sysd.reset();
        return 0;
    }
    if (asService) {
        m_sysd->setPath(QtServiceController::socketPath(m_controller.serviceName()));
    }
    QtServiceStarter starter(this);
    QTimer::singleShot(0, &starter, &QtServiceStarter::slotStart);
    const int result = q_ptr->executeApplication();
    // A loop that ended without a stop (the service quit it itself) still stops
    // the service's threads before the program leaves main.
    stopOnce();
    if (m_sysd) {
        m_sysd->close();
        m_sysd.reset();
    }
    return result;
}

void QtServiceBasePrivate::startService() {
    m_started = true;
    q_ptr->start();
}

void QtServiceBasePrivate::stopService() {
    stopOnce();
    // Takes effect once control is back in the loop.
    QCoreApplication::quit();
}

void QtServiceBasePrivate::stopOnce() {
    if (!m_started || m_stopped) {
        return;
    }
    m_stopped = true;
    q_ptr->stop();
}

bool QtServiceBasePrivate::launch() {
    if (QtServiceController::sendRawCommand(m_controller.serviceName(), QStringLiteral("alive"))) {
        return false;
    }
    // The detached copy inherits it and runs the service instead of launching.
    qputenv("QTSERVICE_RUN", "1");
    return StartDetached(filePath(), m_args.mid(1), QFileInfo(m_args.value(0)).absolutePath());
}

bool QtServiceBasePrivate::install(const QString& account, const QString& password) {
    // The service runs as the installing user: there is no account to switch to.
    Q_UNUSED(account);
    Q_UNUSED(password);
    return WriteUnitFile(m_controller.serviceName(), filePath());
}

QString QtServiceBasePrivate::filePath() const {
    return ResolveProgramPath(m_args.value(0));
}
