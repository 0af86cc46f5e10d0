// The index service's help text as a user sees it for "-h", with the program path
// in its place; the framework's tests and the program's tests compare with it.
#pragma once

#include <QByteArray>

namespace sxtest {

inline QByteArray ServiceHelpText(const QByteArray& program) {
    return "\n" + program +
           " -[i|u|e|t|p|r|c|v|s|h]\n"
           "\t-i(nstall) [account] [password]\t: Install the service, optionally using given "
           "account and password\n"
           "\t-u(ninstall)\t: Uninstall the service.\n"
           "\t-t(erminate)\t: Stop the service.\n"
           "\t-p(ause)\t: Pause the service.\n"
           "\t-r(esume)\t: Resume a paused service.\n"
           "\t-c(ommand) num\t: Send command code num to the service.\n"
           "\t-v(ersion)\t: Print version and status information.\n"
           "\t-s(tart)  \t: Start the service.\n"
           "\t-h(elp)   \t: Show this help\n"
           "\tNo arguments\t: Start the service.\n";
}

}  // namespace sxtest
