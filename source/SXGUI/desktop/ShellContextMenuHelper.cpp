// The file manager's context-menu entry (see ShellContextMenuHelper.h).
#include "desktop/ShellContextMenuHelper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>
#include <cerrno>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "system/SystemUtil.h"

namespace {

// The built-in entry name: seven characters.
constexpr char kDefaultTitle[] = "sxentry";
constexpr char kPluginName[] = "libpeony-serlix-menu-plugin.so";
constexpr char kSearchProgramName[] = "sxgui";
// A desktop file this small holds no entry.
constexpr qint64 kMinimalEntrySize = 32;

// Mode 0644.
constexpr QFileDevice::Permissions kReadableByAll = QFileDevice::ReadOwner |
                                                    QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;

QString Bit(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Owned by root (or the trusted owner) and writable by nobody else, also through
// a link.
bool IsRootOnly(const QString& path, uid_t owner) {
    const QByteArray local = QFile::encodeName(path);
    struct stat link {};
    struct stat target {};
    if (::lstat(local.constData(), &link) != 0 || ::stat(local.constData(), &target) != 0) {
        return false;
    }
    // lstat describes a link itself and stat the file behind it, so both owners must pass; for a
    // plain file the two are equal. A missing path or a dangling link has already failed above.
    for (const struct stat* facts : {&link, &target}) {
        if (facts->st_uid != 0 && facts->st_uid != owner) {
            return false;
        }
    }
    // Only the target's mode counts, since Linux gives links no useful mode of their own. 0755
    // passes, while 0775 fails on the group's write bit.
    return (target.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Used only to compare two files for equality. An empty result means the file could not be read,
// so callers must test for it before comparing.
QByteArray FileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Md4);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

bool MakeFolder(const QString& folder) {
    return QDir().mkpath(folder);
}

// Writes text whole through a temporary file beside path, then 0644.
bool WriteWhole(const QString& path, const QByteArray& text) {
    // Nothing changes at path until commit; on an earlier return the temporary file is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return false;
    }
    // Set before commit, so the file already has its mode when it appears under its final name.
    file.setPermissions(kReadableByAll);
    return file.commit();
}

// Copies source into folder through a temporary file there and a rename, then 0644.
bool CopyWhole(const QString& source, const QString& target) {
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly)) {
        return false;
    }
    while (!input.atEnd()) {
        const QByteArray block = input.read(1 << 20);
        // Blocks are at most 1 MiB. An empty one before the end of the input means a read error,
        // and the copy is dropped so that no shortened file gets installed.
        if (block.isEmpty() || output.write(block) != block.size()) {
            output.cancelWriting();
            return false;
        }
    }
    output.setPermissions(kReadableByAll);
    return output.commit();
}

}  // namespace

// systemRoot is empty unless the variable is set, and the paths built from it then start at the
// real root.
ContextMenuSystem ContextMenuSystem::Current() {
    ContextMenuSystem system;
    system.productName = GetLowerProductName();
    system.productType = QSysInfo::productType();
    system.cpuArchitecture = QSysInfo::currentCpuArchitecture();
    system.systemRoot = qEnvironmentVariable("SX_SYSTEM_ROOT");
    system.programDir = GetProgramDir();
    system.installer = GetProgramFilePath();
    return system;
}

CShellContextMenuHelper::CShellContextMenuHelper(const QString& title)
    : CShellContextMenuHelper(title, ContextMenuSystem::Current()) {}

CShellContextMenuHelper::CShellContextMenuHelper(const QString& title,
                                                 const ContextMenuSystem& system)
    : m_system(system),
      m_qstrOsName(system.productName.toLower()),
      m_qstrTitle(title.isEmpty() ? QString::fromLatin1(kDefaultTitle) : title) {}

bool CShellContextMenuHelper::IsDeepinFamily() const {
    // The blank after "uos" is part of the match: "uos 20" is recognised, a name that ends in
    // "uos" is not.
    return m_qstrOsName.contains(QLatin1String("uos ")) ||
           m_qstrOsName.contains(QLatin1String("deepin"));
}

bool CShellContextMenuHelper::IsKylin() const {
    return m_qstrOsName.contains(QLatin1String("kylin"));
}

bool CShellContextMenuHelper::IsSupported() const {
    // The server restriction applies to Kylin alone; a server edition of the deepin family is
    // supported.
    return IsDeepinFamily() || (IsKylin() && !m_qstrOsName.contains(QLatin1String("server")));
}

QString CShellContextMenuHelper::SearchProgram() const {
    return m_system.programDir + QLatin1Char('/') + QLatin1String(kSearchProgramName);
}

QString CShellContextMenuHelper::MenuCommand(const QString& program) {
    // Only the program path is quoted, so a path with blanks stays one word and the switch remains
    // a separate argument.
    return QuoteExecWord(program) + QStringLiteral(" /sp");
}

// The deepin family is tested before Kylin, and each has its own folder. An empty result means
// there is no place for an entry, which IsDesktopFileEnabled and RemoveDesktopFile both accept.
QString CShellContextMenuHelper::GetDesktopFilePath() const {
    const QString name = QStringLiteral("/quorin-%1.desktop").arg(m_qstrTitle);
    if (IsDeepinFamily()) {
        return m_system.systemRoot + "/usr/share/deepin/dde-file-manager/oem-menuextensions" + name;
    }
    if (IsKylin() && !m_qstrOsName.contains(QLatin1String("server"))) {
        return m_system.systemRoot + "/opt/apps/com.quorin.serlix/files/config/contextmenu" + name;
    }
    return QString();
}

// The single file, then the "Empty" and "Dir" files of the double layout.
QStringList CShellContextMenuHelper::DeepinFiles() const {
    QString base = GetDesktopFilePath();
    // Drops the 8 characters of the suffix, so "quorin-sxentry.desktop" also yields
    // "quorin-sxentryEmpty.desktop" and "quorin-sxentryDir.desktop". Callers pick files by
    // position and must be on the deepin family, where the path is not empty.
    base.chop(int(qstrlen(".desktop")));
    return {base + ".desktop", base + "Empty.desktop", base + "Dir.desktop"};
}

QString CShellContextMenuHelper::GetPluginSourcePath() const {
    return m_system.programDir + "/plugins/private/contextmenu/" + kPluginName;
}

QString CShellContextMenuHelper::PluginFolder() const {
    // Each architecture other than x86_64 gets the aarch64 folder.
    const bool intel = m_system.cpuArchitecture.contains(QLatin1String("86_64"));
    return m_system.systemRoot + (intel ? "/usr/lib/x86_64-linux-gnu/peony-extensions"
                                        : "/usr/lib/aarch64-linux-gnu/peony-extensions");
}

// On the deepin family this is the minor version from the os-version file, empty when the file or
// key is missing. Elsewhere it is a descriptive name, not a number.
QString CShellContextMenuHelper::GetOsVersion() const {
    if (!IsDeepinFamily()) {
        return QSysInfo::prettyProductName() + m_system.productType;
    }
    const QSettings release(m_system.systemRoot + "/etc/os-version", QSettings::IniFormat);
    return release.value(QStringLiteral("Version/MinorVersion")).toString();
}

bool CShellContextMenuHelper::UsesSingleDesktopFile() const {
    const QString version = GetOsVersion();
    if (m_qstrOsName.contains(QLatin1String("server")) && version == QLatin1String("1060")) {
        return true;
    }
    // Version "20" uses one file and "23" uses two. Text that is not a whole number, an empty
    // version included, converts to 0 and so also selects the single file.
    return m_qstrOsName.contains(QLatin1String("deepin")) && version.toInt() <= 20;
}

bool CShellContextMenuHelper::IsDesktopFileEnabled(const QString& path) const {
    const QFileInfo info(path);
    // A file of 32 bytes still counts as absent, one of 33 as an entry.
    return !path.isEmpty() && info.isFile() && info.size() > kMinimalEntrySize;
}

bool CShellContextMenuHelper::IsEnabledDeepin() const {
    const QStringList files = DeepinFiles();
    if (UsesSingleDesktopFile()) {
        return IsDesktopFileEnabled(files.at(0));
    }
    // Both files are needed; one alone counts as not enabled.
    return QFileInfo::exists(files.at(1)) && QFileInfo::exists(files.at(2));
}

bool CShellContextMenuHelper::IsEnabled() {
    bool enabled = false;
    if (IsDeepinFamily()) {
        enabled = IsEnabledDeepin();
    } else if (IsKylin()) {
        enabled = IsDesktopFileEnabled(GetDesktopFilePath());
    }
    SX_LOG(
        QStringLiteral("The context menu  %1 enable stat is %2.").arg(m_qstrTitle, Bit(enabled)));
    return enabled;
}

// Checks the programs the entry depends on before anything is written. The plugin is included only
// when it is shipped, as InstallPlugin accepts its absence.
bool CShellContextMenuHelper::IsInstallTrusted() const {
    QStringList paths{SearchProgram(), m_system.installer};
    if (IsKylin() && QFileInfo::exists(GetPluginSourcePath())) {
        paths.append(GetPluginSourcePath());
    }
    for (const QString& path : paths) {
        // The folder is checked along with the file, because write access to the folder is enough
        // to replace the file in it.
        for (const QString& checked : {path, QFileInfo(path).absolutePath()}) {
            if (!IsRootOnly(checked, m_system.trustedOwner)) {
                SX_LOG(QStringLiteral("Refused to install the context menu %1: %2 is not owned "
                                      "and writable by root alone.")
                           .arg(m_qstrTitle, checked));
                return false;
            }
        }
    }
    return true;
}

// Works in a fixed order: the system must be supported, the installed files must pass the
// ownership check, an existing entry is removed, and only then is the new one written. A refusal
// at either check leaves an existing entry untouched.
bool CShellContextMenuHelper::Enable(const QString& menuText, const QString& command) {
    bool enabled = false;
    if (!IsSupported()) {
        if (IsKylin()) {
            // A server edition has no place for the entry.
            SX_LOG(QStringLiteral("Write context menu config failed, errno: %1.").arg(ENOENT));
        }
    } else if (IsInstallTrusted()) {
        if (IsEnabled()) {
            Disable();
        }
        enabled =
            IsDeepinFamily() ? EnableDeepin(menuText, command) : EnableKylin(menuText, command);
    }
    SX_LOG(QStringLiteral("Enable the context menu %1 end, enable stat %2.")
               .arg(m_qstrTitle, Bit(enabled)));
    return enabled;
}

bool CShellContextMenuHelper::EnableDeepin(const QString& menuText, const QString& command) {
    const QStringList files = DeepinFiles();
    bool written = false;
    if (UsesSingleDesktopFile()) {
        written = WriteDesktopFile(files.at(0), menuText, command);
    } else {
        // The second file is not attempted when the first fails; Disable later clears whichever
        // one was left.
        written = WriteDesktopFile(files.at(1), menuText, command) &&
                  WriteDesktopFile(files.at(2), menuText, command);
    }
    if (!written) {
        SX_LOG(QStringLiteral("Write context menu config failed, errno: %1.").arg(errno));
    }
    return written;
}

QString CShellContextMenuHelper::IconLine() const {
    // The icons lie beside the program folder, not in it: "/opt/app/files" leads to
    // "/opt/app/entries/icons".
    const QString parent = QFileInfo(m_system.programDir).absolutePath();
    return QStringLiteral("Icon=") +
           EscapeKeyFileString(parent +
                               "/entries/icons/hicolor/256x256/apps/com.quorin.serlix.png");
}

namespace {

QString NameLine(const QString& menuText) {
    QString text = menuText;
    // A key file entry ends at the line break, so one inside the menu text would start a new line
    // of its own. "Search" becomes "Name=Serlix Search ...".
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return QStringLiteral("Name=") + EscapeKeyFileString(QStringLiteral("Serlix %1 ...").arg(text));
}

}  // namespace

bool CShellContextMenuHelper::WriteDesktopFile(const QString& path, const QString& menuText,
                                               const QString& command) const {
    // The file name chooses the field code and the menu types.
    const QString name = QFileInfo(path).fileName();
    // These defaults serve the single file, which must cover a chosen folder and the empty area at
    // once; the double layout gives each case its own file and field code.
    QString fieldCode = QStringLiteral("%U");
    QString menuTypes = QStringLiteral("X-DFM-MenuTypes=SingleDir;EmptyArea;\n");
    if (name.contains(QLatin1String("Empty"))) {
        fieldCode = QStringLiteral("%p");
        menuTypes = QStringLiteral("X-DFM-MenuTypes=EmptyArea;");
    } else if (name.contains(QLatin1String("Dir"))) {
        fieldCode = QStringLiteral("%u");
        menuTypes = QStringLiteral("X-DFM-MenuTypes=SingleDir;");
    }
    // The command goes in as it stands, so the caller must have quoted it already, as MenuCommand
    // does for the program path.
    const QString text = QStringLiteral("[Desktop Entry]\n") + NameLine(menuText) + '\n' +
                         IconLine() + '\n' + QStringLiteral("Exec=") + command + " \"" + fieldCode +
                         "\"\n" + menuTypes;
    // The old entry goes first, so a failed write leaves no entry instead of an outdated one.
    QFile::remove(path);
    return MakeFolder(QFileInfo(path).absolutePath()) && WriteWhole(path, text.toUtf8());
}

// One desktop file covers both menu types here. The plugin follows only after that file is
// written, and its outcome is the result.
bool CShellContextMenuHelper::EnableKylin(const QString& menuText, const QString& command) {
    const QString path = GetDesktopFilePath();
    const QString text = QStringLiteral("[Desktop Entry]\n") + NameLine(menuText) + '\n' +
                         QStringLiteral("Exec=") + command + " \"%U\"\n" + IconLine() + '\n' +
                         QStringLiteral("X-DFM-MenuTypes=SingleDir;EmptyArea;\n");
    QFile::remove(path);
    if (!MakeFolder(QFileInfo(path).absolutePath()) || !WriteWhole(path, text.toUtf8())) {
        SX_LOG(QStringLiteral("Write context menu config failed, errno: %1.").arg(errno));
        return false;
    }
    return InstallPlugin();
}

bool CShellContextMenuHelper::InstallPlugin() {
    const QString folder = PluginFolder();
    // The result is not needed: if the folder is missing, CopyWhole cannot open its temporary file
    // there and reports the failure.
    MakeFolder(folder);
    const QString source = GetPluginSourcePath();
    if (!QFileInfo::exists(source)) {
        return true;  // the entry is the desktop file alone
    }
    const QString target = folder + QLatin1Char('/') + kPluginName;
    const QByteArray shipped = FileDigest(source);
    // An unreadable source and a missing target both have an empty digest; without the first test
    // they would look identical and the copy would be skipped as already done.
    if (!shipped.isEmpty() && FileDigest(target) == shipped) {
        return true;
    }
    SX_LOG(QStringLiteral("Install plugin: '%1' to '%2'").arg(source, folder));
    if (!CopyWhole(source, target)) {
        SX_LOG(QStringLiteral("Write context menu plugin failed, errno: %1.").arg(errno));
        return false;
    }
    return true;
}

// Success is judged by the file being gone afterwards, so a file that never existed counts as
// removed.
bool CShellContextMenuHelper::RemoveDesktopFile(const QString& path) const {
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
    }
    return !QFileInfo::exists(path);
}

// Removes the files of both deepin layouts, whichever is in use, so a change of system version
// leaves no stale entry. The Kylin plugin stays installed. On other systems the list is empty and
// the result is true.
bool CShellContextMenuHelper::Disable() {
    QStringList files;
    if (IsDeepinFamily()) {
        files = DeepinFiles();
    } else if (IsKylin()) {
        files = QStringList{GetDesktopFilePath()};
    }
    bool removed = true;
    // The removal stands before the && so that each file is tried even after an earlier one
    // failed.
    for (const QString& file : files) {
        // Also what a half-finished install left.
        removed = RemoveDesktopFile(file) && removed;
    }
    SX_LOG(QStringLiteral("Disable the context menu %1, disable stat %2.")
               .arg(m_qstrTitle, Bit(removed)));
    return removed;
}
