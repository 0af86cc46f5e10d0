// Rebuilding and moving the index (see IndexStoreActions.h).
#include "window/IndexStoreActions.h"

#include <QTimer>

#include "desktop/IndexDataFiles.h"
#include "desktop/IndexFolderMove.h"
#include "filetypes/ListTexts.h"
#include "front/SearchMgr.h"
#include "front/UiText.h"
#include "log/Logger.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/IndexActions.h"
#include "window/IndexPathDlg.h"
#include "window/SXGUI.h"
#include "window/TrayHost.h"
#include "window/YesNoQuestion.h"

namespace {

// The service has begun building new databases by then; the user starts the
// program again.
constexpr int kQuitAfterRebuildMs = 2000;

QString StoredIndexFolder() {
    QString folder;
    GetSettingValue(QString::fromLatin1(kSettingIndexDir), folder);
    return folder;
}

void StartService() {
    SX_LOG(QStringLiteral("Start index service."));
    QtServiceController(IndexServiceName()).start();
}

}  // namespace

void CIndexStoreActions::CloseIndexes() {
    SX_LOG(QStringLiteral("Stop search engine."));
    if (m_window.m_pSearchMgr != nullptr) {
        // Searches are cancelled before the indexes they read are closed.
        m_window.m_pSearchMgr->CancelAll();
        m_window.m_pSearchMgr->Close();
    }
}

void CIndexStoreActions::Rebuild() {
    if (!YesNoQuestion{QMessageBox::Warning, ListText(1220), ListText(1221), 0, 0}.Ask()) {
        return;
    }
    SX_LOG(QStringLiteral("Rebuild index."));
    SX_LOG(QStringLiteral("Stop index service."));
    // Nothing has been touched up to here, so a service that does not stop leaves the databases
    // and this program's searches as they were.
    if (!m_actions.StopServiceBehindSpinner()) {
        return;
    }
    CloseIndexes();
    // The files go only after both users have let go of them, the service and this program, and
    // before the service starts again and looks for them.
    RemoveIndexDataFiles(StoredIndexFolder());
    StartService();
    CSXGUI* window = &m_window;
    // The window is the timer's context: if it is destroyed within the two seconds, the call is
    // dropped instead of reaching a dead pointer.
    QTimer::singleShot(kQuitAfterRebuildMs, window, [window] { window->onQuit(); });
}

void CIndexStoreActions::MoveIndexFolder() {
    CIndexPathDlg dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString newFolder = dialog.GetPath();
    // The old folder is read before anything moves, as the source of the move.
    const QString oldFolder = StoredIndexFolder();
    if (!m_actions.StopServiceBehindSpinner()) {
        return;
    }
    CloseIndexes();
    bool moved = false;
    // The worker writes moved and reads both paths through references to this frame, so
    // RunBehindSpinner must not return before the worker has ended.
    m_actions.RunBehindSpinner(1354, [&moved, &oldFolder, &newFolder] {
        moved = CIndexFolderMove(oldFolder, newFolder).Run();
    });
    // The service was stopped above, so it is started again whether or not the move succeeded.
    StartService();
    if (!moved) {
        // No language file has a text for this yet.
        m_window.ShowMessageBox(
            kLiteralText,
            {QStringLiteral("The index could not be moved to %1; it stays where it was.")
                 .arg(newFolder)});
    }
    // The closed indexes load again, from wherever they now are.
    m_window.m_pTray->StartNewInstance();
    // Quitting comes last, after the message has been answered and the successor has been started.
    m_window.onQuit();
}
