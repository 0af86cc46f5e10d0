// Choosing a folder for the search program's windows: Qt's own folder dialog (no
// helper program, no portal), so the choice never leaves this process. Main thread.
#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace UtilGui {

// Lets the user choose a folder, starting in dir; the chosen folder, empty when
// the dialog was cancelled.
QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options);

}  // namespace UtilGui
