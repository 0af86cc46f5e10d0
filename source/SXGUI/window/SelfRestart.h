// Starts a new instance of the search program for a preference that needs a
// restart (language, font, fit to DPI, index folder): this program's own file
// (QCoreApplication::applicationFilePath, never a name looked up on PATH) with the
// argument "/ns", detached. The caller then quits through the window's quit. Tests
// replace the launcher to record the start instead of making it. Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class CSelfRestart {
public:
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // True when the new instance was started.
    static bool StartNewInstance();
    // An empty launcher restores the real one.
    static void SetLauncher(Launcher launcher);
};
