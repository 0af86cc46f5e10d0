// Installs, removes and detects the file manager's context-menu entry that opens
// the search program in the folder clicked. Two desktop families have one:
//  - deepin and UOS (product name holding "deepin" or "uos "): desktop files in
//    "/usr/share/deepin/dde-file-manager/oem-menuextensions", either one file
//    "quorin-<title>.desktop" (deepin 20 or older, server "1060") or two,
//    "quorin-<title>Empty.desktop" (empty area) and "quorin-<title>Dir.desktop"
//    (on a folder);
//  - Kylin, except its server editions: "quorin-<title>.desktop" in
//    "/opt/apps/com.quorin.serlix/files/config/contextmenu" and the Peony plugin
//    "libpeony-serlix-menu-plugin.so", copied from "plugins/private/contextmenu/"
//    below the program into Peony's "/usr/lib/<arch>-linux-gnu/peony-extensions".
// Elsewhere nothing is offered: not supported, not enabled, Enable fails and
// Disable succeeds without touching anything.
//
// Desktop file (UTF-8, mode 0644, written whole through a temporary file):
//   [Desktop Entry]
//   Name=Serlix <menu text, line ends removed> ...
//   Icon=<parent of the program folder>/entries/icons/hicolor/256x256/apps/com.quorin.serlix.png
//   Exec=<command> "<%U | %u | %p>"
//   X-DFM-MenuTypes=<SingleDir;EmptyArea; | SingleDir; | EmptyArea;>
// (Kylin: Name, Exec "%U", Icon, X-DFM-MenuTypes=SingleDir;EmptyArea;). The single
// and Kylin files end with a line feed, the two files of the double layout do not.
//
// The entry is seen by every user's file manager, so it is installed only from an
// installation that nobody but root can change: the search program the entry
// runs, the program doing the install and the plugin, and the folder of each,
// must be owned by root and writable by no group or other user; otherwise Enable
// refuses and logs why. The plugin is copied with a temporary file and a rename,
// then made 0644. Results go to the log (standard output and file).
//
// The system folders and /etc/os-version lie below a system-root prefix
// (SX_SYSTEM_ROOT, default "/"); the product name is GetLowerProductName. Short-lived
// object of whichever thread calls it; the installed files are the only state.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

// What the entry needs of the system; Current() gives the real values.
struct ContextMenuSystem {
    QString productName;      // lower case
    QString productType;      // QSysInfo::productType
    QString cpuArchitecture;  // QSysInfo::currentCpuArchitecture
    QString systemRoot;       // prefix of every system path; empty for "/"
    QString programDir;       // the search program's folder: Exec target, plugin, icon
    QString installer;        // the program doing the install
    uid_t trustedOwner = 0;   // who must own what is installed (root)

    static ContextMenuSystem Current();
};

class CShellContextMenuHelper {
public:
    // An empty title gives the built-in entry name.
    explicit CShellContextMenuHelper(const QString& title);
    CShellContextMenuHelper(const QString& title, const ContextMenuSystem& system);
    virtual ~CShellContextMenuHelper() = default;

    bool IsSupported() const;
    // Whether the entry is installed for this desktop.
    bool IsEnabled();
    // Installs the entry showing menuText and running command with the folder.
    bool Enable(const QString& menuText, const QString& command);
    // Removes every file of the entry that exists (the Kylin plugin stays).
    bool Disable();

    // The search program the entry runs, and the command for it: the program as a
    // quoted Exec word and "/sp".
    QString SearchProgram() const;
    static QString MenuCommand(const QString& program);

private:
    bool IsDeepinFamily() const;
    bool IsKylin() const;
    QString GetDesktopFilePath() const;
    QStringList DeepinFiles() const;
    QString GetPluginSourcePath() const;
    QString PluginFolder() const;
    bool UsesSingleDesktopFile() const;
    QString GetOsVersion() const;
    bool IsInstallTrusted() const;
    bool IsDesktopFileEnabled(const QString& path) const;
    bool RemoveDesktopFile(const QString& path) const;
    bool WriteDesktopFile(const QString& path, const QString& menuText,
                          const QString& command) const;
    bool IsEnabledDeepin() const;
    bool EnableDeepin(const QString& menuText, const QString& command);
    bool EnableKylin(const QString& menuText, const QString& command);
    bool InstallPlugin();
    QString IconLine() const;

    ContextMenuSystem m_system;
    QString m_qstrOsName;
    QString m_qstrTitle;
};
