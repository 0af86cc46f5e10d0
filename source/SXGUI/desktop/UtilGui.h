// Administrator helpers of the search program's windows: running one command line
// with administrator rights (through a CSudo) and the password field of the sudo
// dialog. The program never restarts itself with administrator rights and installs
// nothing by itself as root, so it asks nowhere whether it runs as root.
// User-interface thread.
#pragma once

#include <QStringList>

class QLineEdit;
class QWidget;

namespace UtilGui {

// Runs cmdline through a temporary CSudo; CSudo::Exec's answer.
bool RunWithSudo(const QStringList& cmdline);
// A container holding edit, switched to password echo, and a button that shows or
// hides the password.
QWidget* CreatePasswordEdit(QLineEdit* edit, QWidget* parent);

}  // namespace UtilGui
