// Runs one chooser request: its only method, "GetExistingDirectory", shows the
// toolkit's modal directory dialog and returns the chosen folder (empty when the
// user cancels). Lives on the program's main (GUI) thread; the dialog runs its own
// event loop while it is open.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class CNativeProcess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs the request's method and fills result; returns the answer's error code
    // (0, or 13 when the method is missing or unknown).
    int execute(const QVariantMap& request, QVariantMap& result);
    // Shows the dialog with params "options" (QFileDialog::Options bits), "dir" and
    // "caption"; returns the chosen folder.
    QString getExistingDirectory(const QVariantMap& params);
};
