// The command line's search, applied after the indexes have loaded.
#include "window/CommandLineSearch.h"

#include <QTimer>
#include <memory>

#include "log/Logger.h"
#include "window/CommandLine.h"
#include "window/SXGUI.h"

namespace {

// Lets the status texts of the loading settle before the search's own.
constexpr int kPauseMs = 256;

void ApplyCommandLineSearch(CSXGUI& window, const QStringList& args) {
    QString keywords, folder, name, exts;
    int searchType = -1;
    if (ParseSearchArguments(args, keywords, folder, name, exts, searchType)) {
        SX_LOG(QStringLiteral("Command-line search: \"%1\" in \"%2\", extensions \"%3\"")
                   .arg(keywords, folder, exts));
        window.SearchWithOptions(keywords, folder, name, exts, searchType);
        return;
    }
    if (ParseFolderArgument(args, folder)) {
        window.SearchInFolder(folder);
    }
}

void PauseThenApply(CSXGUI& window, const QStringList& args) {
    QTimer::singleShot(kPauseMs, &window,
                       [&window, args] { ApplyCommandLineSearch(window, args); });
}

}  // namespace

void ScheduleCommandLineSearch(CSXGUI& window, const QStringList& args) {
    const CCommandLine commandLine(args);
    if (!commandLine.Has(QStringLiteral("/s")) && !commandLine.Has(QStringLiteral("/sp"))) {
        return;
    }
    if (window.IsIndexLoaded()) {
        PauseThenApply(window, args);
        return;
    }
    // Once only: a later reload of the indexes must not search again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(&window, &CSXGUI::msgLoadIndexInish, &window, [&window, args, connection] {
            QObject::disconnect(*connection);
            PauseThenApply(window, args);
        });
}
