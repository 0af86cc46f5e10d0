// Administrator helpers of the search program's windows: running one command line
// with administrator rights (through a CSudo), whether the program runs as root,
// and the password field of the sudo dialog. User-interface thread.
#pragma once

#include <QStringList>

class QLineEdit;
class QWidget;

namespace UtilGui {

// Runs cmdline through a temporary CSudo; CSudo::Exec's answer.
bool RunWithSudo(const QStringList& cmdline);
// Whether the program runs as root (effective user id 0), found once per process.
// The program never restarts itself with administrator rights, so askRestart asks
// nothing; it is kept for callers that name it.
bool CheckRoot(bool askRestart);
// A container holding edit, switched to password echo, and a button that shows or
// hides the password.
QWidget* CreatePasswordEdit(QLineEdit* edit, QWidget* parent);

}  // namespace UtilGui
