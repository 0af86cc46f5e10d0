// The link policy; see the header.
#include "preview/LinkPolicy.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>

#include "filetypes/Language.h"
#include "preview/TextLinks.h"

namespace {

// Text id of the question box's title ("Open Link").
constexpr int kOpenLinkTitle = 1334;

// Suffixes of programs, scripts and launchers, which a link never starts.
const QStringList& LaunchSuffixes() {
    static const QStringList suffixes = {
        "desktop", "sh",  "bash", "zsh", "csh",      "ksh", "fish", "py",  "pl",  "rb",
        "php",     "lua", "tcl",  "js",  "jar",      "exe", "com",  "bat", "cmd", "msi",
        "ps1",     "vbs", "run",  "bin", "appimage", "deb", "rpm",  "elf", "out", "command"};
    return suffixes;
}

bool IsLauncher(const QUrl& url) {
    const QString path = url.path();
    // Only the URL's path is looked at, for every scheme: a web target whose path ends in .py
    // counts as a launcher, while a host name ending in .com does not, as the host is no part of
    // the path.
    if (LaunchSuffixes().contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)) {
        return true;
    }
    if (!url.isLocalFile()) {
        return false;
    }
    const QFileInfo local(url.toLocalFile());
    // The execute permission catches programs whose suffix tells nothing. isFile() is needed
    // because folders normally carry that permission too and would otherwise be refused.
    return local.isFile() && local.isExecutable();
}

bool AskToOpen(const QString& target, QWidget* parent) {
    QMessageBox box(QMessageBox::Question,
                    CLanguage::Instance()
                        ? CLanguage::Instance()->GetText(QString::number(kOpenLinkTitle))
                        : QString(),
                    target, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);  // the target is shown as written, never as markup
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

CLinkPolicy::Verdict CLinkPolicy::Judge(const QString& target) {
    if (target.startsWith(QStringLiteral("file://..")) ||
        target.startsWith(QStringLiteral("file://attachments"))) {
        return Refuse;
    }
    const QUrl url(target);
    if (!CTextLinks::IsUrl(target) || !url.isValid() || IsLauncher(url)) {
        return Refuse;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return Open;
    }
    // Reached by every remaining scheme, including file targets that IsLauncher let through.
    return Ask;
}

bool CLinkPolicy::Follow(const QString& target, QWidget* parent) {
    if (target.isEmpty()) {
        return false;
    }
    // The verdict comes before any question, so a refused target shows no box. The return value
    // below tells only that there was a target, not that it was opened.
    switch (Judge(target)) {
        case Open:
            QDesktopServices::openUrl(QUrl(target));
            break;
        case Ask:
            if (AskToOpen(target, parent)) {
                QDesktopServices::openUrl(QUrl(target));
            }
            break;
        case Refuse:
            break;
    }
    return true;
}
