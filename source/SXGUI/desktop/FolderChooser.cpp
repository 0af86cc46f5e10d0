// The folder chooser: Qt's dialog.
#include "desktop/FolderChooser.h"

namespace UtilGui {

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options) {
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

}  // namespace UtilGui
