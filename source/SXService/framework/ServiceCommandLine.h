// The service program's command line: the options, their texts on stdout/stderr
// and their exit statuses, the launcher when no option is given, and the refusal
// to run with set-user-id or set-group-id privileges. Main thread, before any loop.
//
// Options (argument 1, exact and case-sensitive; anything else is no option):
//   -i/-install [account] [password]  0, -1 when the install fails
//   -u/-uninstall                     0, -1 when the uninstall fails
//   -v/-version                       0
//   -exec_debug                       the foreground run's result
//   -t/-terminate, -p/-pause, -r/-resume, -c/-command [num], -s/-start
//                                     0, -1 when the controller reports failure
//   -h/-help                          0
//   none: service process when QTSERVICE_RUN is set (the run's result), else
//         launcher (0, or -4 when a service answers or the start fails)
#pragma once

class QtServiceBasePrivate;

// Handles the command line held by service; the process's exit status.
int ExecServiceCommandLine(QtServiceBasePrivate& service);
