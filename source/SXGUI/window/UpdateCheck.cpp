// The update check; see the header.
#include "window/UpdateCheck.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include "filetypes/ListTexts.h"
#include "log/Logger.h"
#include "window/WebAddresses.h"

namespace {

// Asks up to two addresses for an INI text, reads a build number from it and tells the user how
// that compares with the running build. Run drives it all: FetchDescription gets the text through
// FetchUrl, Parse fills a Release, and ShowNewer or ShowBox reports. Failures travel as an empty
// body and then as false from Parse, so Run has a single failure branch. No state is kept between
// calls.
constexpr char kBuildKey[] = "Release/Build";

// The day is taken in local time, so the same seconds can show as different dates in two time
// zones. A missing date arrives as 0 and shows as a day around the start of 1970.
QString DateText(qint64 seconds) {
    const QDate date = QDateTime::fromSecsSinceEpoch(seconds).date();
    return QLocale::system().toString(date, QLocale::LongFormat);
}

}  // namespace

QByteArray CUpdateCheck::FetchUrl(const QString& url) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The abort also makes the reply emit finished, so one signal ends the loop for an answer, an
    // error and a time-out alike. With reply as the context, the timer cannot fire on a deleted
    // reply.
    QTimer::singleShot(kFetchTimeoutMs, Qt::PreciseTimer, reply, &QNetworkReply::abort);
    if (!reply->isFinished()) {
        // User input is held back while waiting, but timers and network events still run, so other
        // slots may be called before this returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        body = reply->readAll();
    } else {
        SX_LOG(QStringLiteral("The update description could not be fetched (status %1, %2).")
                   .arg(status)
                   .arg(reply->errorString()));
    }
    reply->deleteLater();
    return body;
}

bool CUpdateCheck::Parse(const QByteArray& body, Release& release) {
    QTemporaryFile file;
    // QSettings reads INI text from a file by name, so the body must be flushed to disk before ini
    // is built. An empty body passes here and fails at the missing build key.
    if (!file.open() || file.write(body) != body.size() || !file.flush()) {
        return false;
    }
    const QSettings ini(file.fileName(), QSettings::IniFormat);
    bool number = false;
    release.build = ini.value(kBuildKey).toInt(&number);
    if (!number) {
        return false;
    }
    // Only the build decides success; other absent or non-numeric numbers become 0.
    release.major = ini.value(QStringLiteral("Release/Major")).toInt();
    release.minor = ini.value(QStringLiteral("Release/Minor")).toInt();
    release.force = ini.value(QStringLiteral("Release/Force"), false).toBool();
    release.date = ini.value(QStringLiteral("Release/Date")).toLongLong();
    return true;
}

QByteArray CUpdateCheck::FetchDescription() {
    QByteArray body;
    for (const char* key : {kSettingUpdateUrl, kSettingUpdateUrl2}) {
        const QString address = CWebAddresses::Get(key);
        if (!address.isEmpty()) {
            body = FetchUrl(address);
        }
        // Any non-empty body ends the search, even one that Parse will reject; the second address
        // is then not asked.
        if (!body.isEmpty()) {
            break;
        }
    }
    return body;
}

void CUpdateCheck::Run(bool bAuto) {
    if (CWebAddresses::Get(kSettingUpdateUrl).isEmpty() &&
        CWebAddresses::Get(kSettingUpdateUrl2).isEmpty()) {
        return;  // no address: nothing is asked
    }
    if (!bAuto) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    Release release;
    const bool read = Parse(FetchDescription(), release);
    // The cursor is restored before any box opens, and on the failure path too, since override
    // cursors stack.
    if (!bAuto) {
        QApplication::restoreOverrideCursor();
    }
    if (!read) {
        if (!bAuto) {
            ShowBox(true, 1012, ListText(1055).arg(CWebAddresses::HomePage()));
        }
        return;
    }
    // With kBuild 2398, a release build of 2399 is announced, while 2398 or 2397 counts as up to
    // date.
    if (release.build > kBuild) {
        ShowNewer(release);
    } else if (!bAuto) {
        ShowBox(false, 1058, ListText(1059).arg(VersionText()));
    }
}

void CUpdateCheck::ShowNewer(const Release& release) {
    const QString major = QString::number(release.major);
    const QString minor = QString::number(release.minor);
    const QString build = QString::number(release.build);
    const QString date = DateText(release.date);
    const QString site = CWebAddresses::HomePage();
    if (!release.force) {
        // The multi-argument arg fills all places in one pass, so a "%1" inside a value is not
        // replaced again.
        ShowBox(false, 1056, ListText(1057).arg(major, minor, build, date, site));
        return;
    }
    ShowBox(false, 1056, ListText(1175).arg(major, minor, build, date));
    // Reached only after the user has closed the box, because ShowBox blocks in exec.
    if (!site.isEmpty()) {
        QDesktopServices::openUrl(QUrl(site));
    }
}

void CUpdateCheck::ShowBox(bool warning, int titleId, const QString& text) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, ListText(titleId),
                    text);
    box.addButton(ListText(1069), QMessageBox::AcceptRole);
    box.exec();
}
