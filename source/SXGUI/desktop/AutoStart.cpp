// The login entry (see AutoStart.h).
#include "desktop/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "system/SystemUtil.h"

namespace {

// Switches autostart by creating or deleting one file named after the application id, whose
// presence is what IsAutoStartEnabled reports. SetAutoStart removes the old entry in either case
// and, when enabling, formats a new one and writes it. In a Flatpak both check the id before it
// becomes part of a path.
QString EntryPath(const QString& appId) {
    return GetAutostartDir() + QLatin1Char('/') + appId + QStringLiteral(".desktop");
}

// The entry is the user's own: readable by nobody else, written whole or not at all.
bool WriteEntry(const QString& path, const QByteArray& text) {
    QFile file(path);
    // NewOnly fails when the file exists, so the caller has to remove an old entry first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    // Set before the first byte is written, so the text is never in the file under wider
    // permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(text) != text.size() || !file.flush()) {
        // A partly written entry would still count as enabled.
        file.remove();
        return false;
    }
    return true;
}

}  // namespace

bool IsValidFlatpakId(const QString& id) {
    // The class has no slash, so an accepted id stays a single file name: ".." gives "...desktop".
    // An empty id does not match.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return pattern.match(id).hasMatch();
}

QByteArray FormatAutoStartEntry(const QString& appId, const QStringList& launchWords,
                                const QString& args) {
    QStringList quoted;
    for (const QString& word : launchWords) {
        quoted.append(QuoteExecWord(word));
    }
    // The launch words are quoted one by one, but args is only escaped as a whole, so it can carry
    // several options.
    const QString text = QStringLiteral("[Desktop Entry]\nName=") + EscapeKeyFileString(appId) +
                         QStringLiteral("\nExec=") + quoted.join(QLatin1Char(' ')) +
                         QLatin1Char(' ') + EscapeKeyFileString(args) +
                         QStringLiteral("\nType=Application\n");
    return text.toUtf8();
}

bool IsAutoStartEnabled() {
    const QString appId = GetAppId();
    return (!IsFlatpak() || IsValidFlatpakId(appId)) && QFileInfo(EntryPath(appId)).isFile();
}

void SetAutoStart(bool enable, const QString& args) {
    const bool sandboxed = IsFlatpak();
    const LaunchIdentity launch =
        DescribeLaunch(sandboxed, qEnvironmentVariable("FLATPAK_ID"), GetProgramFilePath());
    // An id such as "../x" would name a file outside the folder: touch nothing.
    if (sandboxed && !IsValidFlatpakId(launch.appId)) {
        SX_LOG(QStringLiteral("The flatpak id is no valid application id; no autostart entry."));
        return;
    }
    const QString path = EntryPath(launch.appId);
    // Done before enabling too, so after a failed write autostart is off and no outdated entry
    // remains.
    QFile::remove(path);
    if (!enable) {
        return;
    }
    QDir().mkpath(GetAutostartDir());
    if (!WriteEntry(path, FormatAutoStartEntry(launch.appId, launch.launchWords, args))) {
        SX_LOG(QStringLiteral("Cannot write the autostart entry %1.").arg(path));
    }
}
