// sxcontextmenu: installs or removes the file manager's context-menu entry of the
// search program in the system folders, the one job the search program hands to
// administrator rights (through sudo), so the search program itself never runs as
// root. It needs no display.
//   sxcontextmenu /se <menu text>   install the entry (showing the menu text)
//   sxcontextmenu /sd               remove it
// The entry runs the search program "sxgui" beside this program. Exit status 0 when
// done, 1 when it failed (the log lines on standard output say why), 2 for a
// command line it does not know, -1 (255) with set-user-id rights. Main thread.
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "desktop/ShellContextMenuHelper.h"

int main(int argc, char** argv) {
    // The rights must come from sudo, never from a file mode.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return -1;
    }
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString action = arguments.value(1);
    CShellContextMenuHelper helper{QString()};
    if (action == QLatin1String("/se") && arguments.size() == 3) {
        const QString command = CShellContextMenuHelper::MenuCommand(helper.SearchProgram());
        return helper.Enable(arguments.at(2), command) ? 0 : 1;
    }
    if (action == QLatin1String("/sd") && arguments.size() == 2) {
        return helper.Disable() ? 0 : 1;
    }
    std::fputs("usage: sxcontextmenu /se <menu text> | /sd\n", stderr);
    return 2;
}
