// Searches in a new window; see the header.
#include "window/NewWindowSearch.h"

#include <QCoreApplication>
#include <QProcess>

#include "log/Logger.h"

namespace {

// The starter is created on first use and is empty until SetStarter fills it.
CNewWindowSearch::Starter& CurrentStarter() {
    static CNewWindowSearch::Starter starter;
    return starter;
}

bool StartDetached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

}  // namespace

QStringList CNewWindowSearch::Arguments(const QString& pattern, const QString& dir,
                                        const QString& exts, int searchType) {
    // Each value is an argument of its own and no shell splits them, so a pattern with spaces
    // needs no quotes and an empty folder still keeps its place after /d.
    return {QStringLiteral("/ns"),
            QStringLiteral("/s"),
            pattern,
            QStringLiteral("/d"),
            dir,
            QStringLiteral("/e"),
            exts,
            QStringLiteral("/st"),
            QString::number(searchType)};
}

void CNewWindowSearch::Start(const QStringList& args) {
    // Either branch yields a temporary that the reference keeps alive to the end of the function,
    // so replacing the starter during the call does no harm.
    const Starter& starter = CurrentStarter() ? CurrentStarter() : Starter(StartDetached);
    // The running executable itself: never another program of that name on the path.
    const QString program = QCoreApplication::applicationFilePath();
    if (!starter(program, args)) {
        SX_LOG(QStringLiteral("A new search window could not be started from %1.").arg(program));
    }
}

void CNewWindowSearch::SetStarter(const Starter& starter) {
    // An empty function brings StartDetached back.
    CurrentStarter() = starter;
}
