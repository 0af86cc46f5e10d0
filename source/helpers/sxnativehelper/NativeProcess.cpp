// See NativeProcess.h.
#include "NativeProcess.h"

#include <QFileDialog>

#include "ChooserSegment.h"

namespace {
// Checks a request's method name and turns its parameters into one call of the directory dialog.
// The same string is both the method name that is accepted and the key of the chosen folder in the
// result.
const QString kGetExistingDirectory = QStringLiteral("GetExistingDirectory");
}

int CNativeProcess::execute(const QVariantMap& request, QVariantMap& result) {
    if (!request.contains(QStringLiteral("method"))) {
        return kChooserNoMethod;
    }
    const QVariantMap params = request.value(QStringLiteral("params")).toMap();
    if (request.value(QStringLiteral("method")).toString() != kGetExistingDirectory) {
        return kChooserNoMethod;
    }
    // A cancelled dialog also ends here: the key is present with an empty string and the code
    // stays kChooserOk.
    result.insert(kGetExistingDirectory, getExistingDirectory(params));
    return kChooserOk;
}

QString CNativeProcess::getExistingDirectory(const QVariantMap& params) {
    bool converted = false;
    // Missing or non-numeric options become 0, which sets no flag at all, not even the
    // ShowDirsOnly that Qt uses by default.
    uint options = params.value(QStringLiteral("options")).toUInt(&converted);
    if (!converted) {
        options = 0;
    }
    const QString dir = params.value(QStringLiteral("dir")).toString();
    const QString caption = params.value(QStringLiteral("caption")).toString();
    return QFileDialog::getExistingDirectory(nullptr, caption, dir,
                                             QFileDialog::Options(int(options)));
}
