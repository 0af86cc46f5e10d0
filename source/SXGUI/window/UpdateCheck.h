// The update check: fetches the update description (an INI text, group "Release":
// "Build", "Major", "Minor", "Force", "Date" in seconds since 1970 UTC, "URL")
// from the installation's update address, or from its second address when the
// first gives nothing, and compares "Release/Build" with this program's build.
//
// Nothing is sent while neither address is set (see WebAddresses.h). An answer
// counts only with a 2xx status and a "Release/Build" key; anything else is a
// failure, silent for the automatic check and warning 1055 for a check the user
// asked for. A newer release is told about (1057); one marked "Force" shows 1175
// and opens the web site, but never ends the program: a description from the
// network cannot quit the user's work.
// Main thread; waits for an answer (at most 3 s per address) in a local event loop.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class CUpdateCheck {
public:
    // This program's build number.
    static constexpr int kBuild = 2398;
    // This program's version as the help texts show it ("1.3.2398").
    static QString VersionText() { return QStringLiteral("1.3.%1").arg(kBuild); }
    // How long one address may take to answer.
    static constexpr int kFetchTimeoutMs = 3000;

    struct Release {
        int build = 0;
        int major = 0;
        int minor = 0;
        bool force = false;
        qint64 date = 0;
    };

    // The body of a GET of url; empty on a network error, a time-out or a status
    // other than 2xx.
    static QByteArray FetchUrl(const QString& url);
    // Reads an update description; false when it has no "Release/Build".
    static bool Parse(const QByteArray& body, Release& release);
    // The check; bAuto: the automatic one after the start.
    static void Run(bool bAuto);

private:
    static QByteArray FetchDescription();
    static void ShowNewer(const Release& release);
    static void ShowBox(bool warning, int titleId, const QString& text);
};
