// What the search program's command line can do before a window exists, and the
// order in which RunCommandLineActions tries the options: "/l", "/g", "/di",
// "/sp", "/ns" or "/a", "/se", "/sd", "/s", else the help box. The options are read
// positionally (CCommandLine), so a value such as a search for "/di" is never an
// option. The actions are virtual so that the program's entry (which owns the
// context-menu entry) supplies the rest and tests record the calls; the defaults
// do the real work. Main thread.
#pragma once

#include <QString>
#include <QStringList>

class ICommandLineActions {
public:
    virtual ~ICommandLineActions() = default;

    // "/l": stores the user-interface language of a number.
    virtual void SetLanguage(uint number);
    // "/g": sends a usage event and waits for it a bounded time.
    virtual void SendUsageEvent(const QString& eventName);
    // "/di": deletes the index files and removes the context-menu entry.
    virtual void DeleteIndexFiles();
    // "/sp": hands the folder to a running program; true once it was reached.
    virtual bool HandOverFolder(const QString& folder);
    // "/s": hands the search to a running program; true once it was reached.
    virtual bool HandOverSearch(const QString& keywords, const QString& folder, const QString& name,
                                const QString& exts, int searchType);
    // The help box.
    virtual void ShowHelp();
    // "/se" and "/sd": the file manager's context-menu entry.
    virtual void EnableContextMenu() = 0;
    virtual void DisableContextMenu() = 0;
};

// Runs the first action the arguments (args[0] is the program path) ask for;
// true when the program is to end now, false when a window is to open.
bool RunCommandLineActions(const QStringList& args, ICommandLineActions& actions);
// Whether that first action is "/di", "/se" or "/sd", which need no display: they
// also run under sudo, where no display is reachable.
bool IsConsoleAction(const QStringList& args);
