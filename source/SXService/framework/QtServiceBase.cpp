// The service object; see the header.
#include "framework/QtServiceBase.h"

#include "framework/QtServiceBasePrivate.h"
#include "framework/QtServiceSysPrivate.h"
#include "framework/ServiceCommandLine.h"

#include <QChar>
#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

namespace {

// Set by the constructor and cleared by the destructor; the command server and the queued stop
// request find the service through it.
QtServiceBase* g_instance = nullptr;

// Longer names are cut to this many characters.
constexpr int kMaxServiceNameLength = 255;

QString CheckedServiceName(const QString& name) {
    QString checked = name;
    // Cutting comes before the replacement below, which swaps one character for one and so keeps
    // the length within the limit.
    if (checked.length() > kMaxServiceNameLength) {
        qWarning("QtService: 'name' is longer than 255 characters.");
        checked.truncate(kMaxServiceNameLength);
    }
    if (checked.contains(QLatin1Char('\\'))) {
        qWarning("QtService: 'name' contains backslashes '\\'.");
        checked.replace(QLatin1Char('\\'), QChar(0));
    }
    return checked;
}

QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

QtServiceBase::QtServiceBase(int argc, char** argv, const QString& name) {
    g_instance = this;
    d_ptr = std::make_unique<QtServiceBasePrivate>(this, CheckedServiceName(name),
                                                   ArgumentList(argc, argv));
}

QtServiceBase::~QtServiceBase() {
    // The record, and a command server it may still hold, goes while instance() still returns this
    // object. Clearing the pointer first would leave that teardown without a service to look up.
    d_ptr.reset();
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

QtServiceBase* QtServiceBase::instance() {
    return g_instance;
}

void QtServiceBase::setServiceFlags(int flags) {
    // The flags live in two places: the record, from which a later run creates its command server,
    // and the running server's own copy. A change must reach both, or commands would be judged by
    // the old flags.
    if (d_ptr->m_serviceFlags == flags) {
        return;
    }
    d_ptr->m_serviceFlags = flags;
    if (d_ptr->m_sysd) {
        d_ptr->m_sysd->setServiceFlags(flags);
    }
}

void QtServiceBase::setStartupType(int startupType) {
    d_ptr->m_startupType = startupType;
}

void QtServiceBase::setServiceDescription(const QString& description) {
    d_ptr->m_description = description;
}

void QtServiceBase::setServiceDisplayName(const QString& displayName) {
    d_ptr->m_displayName = displayName;
}

int QtServiceBase::exec() {
    return ExecServiceCommandLine(*d_ptr);
}

void QtServiceBase::requestStop() {
    // The application object is the receiver of the queued call, so the stop runs in the thread
    // that object lives in, whichever thread asked. Without one there is no loop to stop and the
    // request is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // Looked up on the main thread: the service object may be gone by then.
    QMetaObject::invokeMethod(
        app,
        [] {
            if (QtServiceBase* service = instance()) {
                service->d_ptr->stopService();
            }
        },
        Qt::QueuedConnection);
}

QString QtServiceBase::commandSocketPath() const {
    // The server exists only during a run as service, and its own path is empty until it listens,
    // so both cases give an empty string.
    return d_ptr->m_sysd ? d_ptr->m_sysd->path() : QString();
}
