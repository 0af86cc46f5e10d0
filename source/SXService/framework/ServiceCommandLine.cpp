// The service program's command line; see the header.
#include "framework/ServiceCommandLine.h"

#include "framework/QtServiceBasePrivate.h"

#include <unistd.h>

#include <QtGlobal>
#include <cerrno>
#include <cstdio>

namespace {

// Looks up argument 1 in a table of options and hands the service object to the matching handler,
// whose return value becomes the exit status. Most handlers ask the object's controller to act;
// installing, running and launching go through the object itself. Without a match, the environment
// decides between running the service in this process and launching it. The check for borrowed ids
// comes before any of this, and both output streams are flushed once the handler returns.
constexpr const char kHelpText[] =
    "\n"
    "%s -[i|u|e|t|p|r|c|v|s|h]\n"
    "\t-i(nstall) [account] [password]\t: Install the service, optionally using given account "
    "and password\n"
    "\t-u(ninstall)\t: Uninstall the service.\n"
    "\t-t(erminate)\t: Stop the service.\n"
    "\t-p(ause)\t: Pause the service.\n"
    "\t-r(esume)\t: Resume a paused service.\n"
    "\t-c(ommand) num\t: Send command code num to the service.\n"
    "\t-v(ersion)\t: Print version and status information.\n"
    "\t-s(tart)  \t: Start the service.\n"
    "\t-h(elp)   \t: Show this help\n"
    "\tNo arguments\t: Start the service.\n";

// Exit statuses of the command line.
constexpr int kFailed = -1;
constexpr int kCouldNotStart = -4;

// Returns an owning byte array: callers that print the name more than once keep it in a local, so
// that constData() stays valid.
QByteArray NameText(const QtServiceBasePrivate& d) {
    return d.m_controller.serviceName().toLatin1();
}

// An existing installation ends with 0 before arguments 2 and 3 are read, so a new account or
// password is not applied to it. value() gives an empty string for a missing argument: a bare "-i"
// passes two empty strings on.
int Install(QtServiceBasePrivate& d) {
    const QByteArray name = NameText(d);
    if (d.m_controller.isInstalled()) {
        fprintf(stderr, "The service %s is already installed\n", name.constData());
        return 0;
    }
    if (!d.install(d.m_args.value(2), d.m_args.value(3))) {
        // Copied at once, because fprintf may itself change errno.
        const int error = errno;
        fprintf(stderr, "The service %s could not be installed, error %d.\n", name.constData(),
                error);
        return kFailed;
    }
    fprintf(stdout, "The service %s has been installed under: %s\n", name.constData(),
            d.filePath().toLocal8Bit().constData());
    return 0;
}

int Uninstall(QtServiceBasePrivate& d) {
    const QByteArray name = NameText(d);
    if (!d.m_controller.isInstalled()) {
        fprintf(stderr, "The service %s is not installed\n", name.constData());
        return 0;
    }
    d.m_controller.stop();  // a service that is not running is no obstacle
    if (!d.m_controller.uninstall()) {
        fprintf(stderr, "The service %s could not be uninstalled\n", name.constData());
        return kFailed;
    }
    fprintf(stdout, "The service %s has been uninstalled.\n", name.constData());
    return 0;
}

int Version(QtServiceBasePrivate& d) {
    fprintf(stdout, "The service\n\t%s\n\t%s\n\n", NameText(d).constData(),
            d.m_args.value(0).toLocal8Bit().constData());
    fprintf(stdout, "is %s", d.m_controller.isInstalled() ? "installed" : "not installed");
    fprintf(stdout, " and %s\n\n", d.m_controller.isRunning() ? "running" : "not running");
    return 0;
}

// Runs the service with the option cut out of a copy of the arguments: {prog, -exec_debug, x}
// becomes {prog, x}, and m_args keeps all three. Index 1 exists because this handler is reached
// only through a match on argument 1.
int ExecDebug(QtServiceBasePrivate& d) {
    QStringList args = d.m_args;
    args.removeAt(1);
    const int result = d.run(false, args);
    if (result == -1) {
        qErrnoWarning("The service could not be executed.");
    }
    return result;
}

int Terminate(QtServiceBasePrivate& d) {
    if (!d.m_controller.stop()) {
        // Appends the system's text for the current errno, so no other call belongs between the
        // failed stop and this line.
        qErrnoWarning("The service could not be stopped.");
        return kFailed;
    }
    return 0;
}

int Succeeded(bool done) {
    return done ? 0 : kFailed;
}

int Pause(QtServiceBasePrivate& d) {
    return Succeeded(d.m_controller.pause());
}

int Resume(QtServiceBasePrivate& d) {
    return Succeeded(d.m_controller.resume());
}

// toInt() gives 0 for a missing or non-numeric argument, so "-c" alone and "-c abc" both send code
// 0.
int Command(QtServiceBasePrivate& d) {
    return Succeeded(d.m_controller.sendCommand(d.m_args.value(2).toInt()));
}

int Start(QtServiceBasePrivate& d) {
    return Succeeded(d.m_controller.start());
}

int Help(QtServiceBasePrivate& d) {
    fprintf(stdout, kHelpText, d.m_args.value(0).toLocal8Bit().constData());
    return 0;
}

struct Option {
    const char* shortForm;
    const char* longForm;  // null when there is none
    int (*handle)(QtServiceBasePrivate&);
};

// Compared in this order.
const Option kOptions[] = {
    {"-i", "-install", Install},     {"-u", "-uninstall", Uninstall},
    {"-v", "-version", Version},     {"-exec_debug", nullptr, ExecDebug},
    {"-t", "-terminate", Terminate}, {"-p", "-pause", Pause},
    {"-r", "-resume", Resume},       {"-c", "-command", Command},
    {"-s", "-start", Start},         {"-h", "-help", Help},
};

const Option* FindOption(const QString& argument) {
    for (const Option& option : kOptions) {
        // The null test matters: QLatin1String(nullptr) equals an empty string, so without it an
        // empty argument 1 would select -exec_debug.
        if (argument == QLatin1String(option.shortForm) ||
            (option.longForm != nullptr && argument == QLatin1String(option.longForm))) {
            return &option;
        }
    }
    return nullptr;
}

// Also reached with an unknown argument 1, which stays in the list given to run. The variable
// counts as set even when its value is empty.
int NoOption(QtServiceBasePrivate& d) {
    if (qEnvironmentVariableIsSet("QTSERVICE_RUN")) {
        const int result = d.run(true, d.m_args);
        if (result == -1) {
            qErrnoWarning("The service failed to run.");
        }
        return result;
    }
    if (d.launch()) {
        return 0;
    }
    fprintf(stderr, "The service %s could not start\n", NameText(d).constData());
    return kCouldNotStart;
}

// A set-user-id or set-group-id program would run the service, and everything it
// reads from the environment, with borrowed privileges.
bool RunsWithBorrowedIds() {
    // For example, a set-user-id root program started by user 1000 has real id 1000 and effective
    // id 0, which differ.
    return getuid() != geteuid() || getgid() != getegid();
}

}  // namespace

int ExecServiceCommandLine(QtServiceBasePrivate& d) {
    if (RunsWithBorrowedIds()) {
        fprintf(stderr,
                "The service %s refuses to run with set-user-id or set-group-id privileges.\n",
                NameText(d).constData());
        return kFailed;
    }
    // The size is tested first because at(1) requires that element to exist; with the program name
    // alone the size is 1 and no option is looked up.
    const Option* option = d.m_args.size() >= 2 ? FindOption(d.m_args.at(1)) : nullptr;
    const int result = option != nullptr ? option->handle(d) : NoOption(d);
    fflush(stdout);
    fflush(stderr);
    return result;
}
