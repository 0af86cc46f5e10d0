// Searches in a new window: the search program started again, detached, as
// "/ns /s <pattern> /d <folder> /e <extensions> /st <type>", so it opens a window
// of its own that runs the search once its indexes have loaded. The program is the
// running executable's own file. A start that fails is logged, not reported.
// Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class CNewWindowSearch {
public:
    // Starts program with args detached; true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& args)>;

    static QStringList Arguments(const QString& pattern, const QString& dir, const QString& exts,
                                 int searchType);
    static void Start(const QStringList& args);
    // Test seam: replaces the process start (null: the real one).
    static void SetStarter(const Starter& starter);
};
