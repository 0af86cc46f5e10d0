// The translation panel's dock (see TranslatorDock.h).
#include "window/TranslatorDock.h"

#include <dlfcn.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>

#include "TranslatorPanel.h"
#include "analytics/GAnalytics.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"
#include "window/NetworkProbe.h"
#include "window/SXGUI.h"

namespace {

// The name carries the major version of the library's interface; FindLibrary joins it to a folder,
// so it never goes to the loader as a bare name.
constexpr char kLibraryName[] = "libtrans.so.1";
// dlsym compares this text exactly, so the library has to export the function under this plain
// name, without C++ name mangling.
constexpr char kEntryPoint[] = "GetTranslator";

// A static inside a function is built on its first use, so SetLibraryFolder may be called at any
// time without depending on the order in which globals are initialised.
QString& LibraryFolder() {
    static QString folder;
    return folder;
}

}  // namespace

void CTranslatorDock::SetLibraryFolder(const QString& folder) {
    LibraryFolder() = folder;
}

QString CTranslatorDock::FindLibrary(const QString& folder) {
    // The folder itself wins over its "lib" folder: for /opt/app, /opt/app/libtrans.so.1 is tried
    // before /opt/app/lib/libtrans.so.1. isFile follows symbolic links, so a link to the library
    // counts, while a directory of that name does not.
    for (const QString& candidate :
         {folder + QLatin1Char('/') + QLatin1String(kLibraryName),
          folder + QStringLiteral("/lib/") + QLatin1String(kLibraryName)}) {
        const QFileInfo file(candidate);
        if (file.isFile()) {
            return file.absoluteFilePath();
        }
    }
    return QString();
}

CTranslatorDock::CTranslatorDock(CSXGUI& window, QAction* translate)
    : QObject(&window), m_window(window), m_actTranslate(translate) {
    const QString folder =
        LibraryFolder().isEmpty() ? QCoreApplication::applicationDirPath() : LibraryFolder();
    const QString path = FindLibrary(folder);
    // By its full path: the loader's search path is never asked. Kept loaded for
    // the program's life, since the panel's code lives in it.
    void* library = path.isEmpty() ? nullptr : dlopen(QFile::encodeName(path), RTLD_NOW);
    if (library != nullptr) {
        // The cast cannot check the signature: the entry point has to take no arguments and return
        // a QWidget*, as GetTranslatorFn says.
        m_pGetTranslator = reinterpret_cast<GetTranslatorFn>(dlsym(library, kEntryPoint));
    }
    // One test covers three failures: no file found, a file that does not load, and a library
    // without the entry point.
    if (m_pGetTranslator == nullptr) {
        SX_LOG(QStringLiteral("No translation library in %1: translation is off (%2).")
                   .arg(folder, path.isEmpty() ? QStringLiteral("not found")
                                               : QString::fromLocal8Bit(dlerror())));
        Disable();
    }
}

void CTranslatorDock::Disable() {
    m_pGetTranslator = nullptr;
    // With its signals blocked, the action loses its check mark without running the handlers of a
    // user's click. The disabling comes after the block, so that this change is signalled.
    m_actTranslate->blockSignals(true);
    m_actTranslate->setChecked(false);
    m_actTranslate->blockSignals(false);
    m_actTranslate->setEnabled(false);
}

QDockWidget* CTranslatorDock::getTranslatorDock() {
    // The QPointer turns null when the dock is deleted elsewhere, and the next call then makes a
    // new one.
    if (m_widgetTranslator != nullptr || m_pGetTranslator == nullptr) {
        return m_widgetTranslator;
    }
    // Only a warning: the panel is made all the same once the box is closed.
    if (!IsNetworkReachable()) {
        QMessageBox box(QMessageBox::Warning, ListText(1049), ListText(1218), QMessageBox::Ok);
        box.exec();
    }
    QWidget* widget = m_pGetTranslator();
    // A null widget also ends here, since the cast of null gives null and deleting null does
    // nothing.
    auto* panel = dynamic_cast<ITranslatorPanel*>(widget);
    if (panel == nullptr) {
        SX_LOG(QStringLiteral("The translation library gave no panel: translation is off."));
        delete widget;
        Disable();
        return nullptr;
    }
    QMainWindow* container = m_window.m_mainWndViewer;
    auto* dock = new QDockWidget(ListText(1216), container);
    dock->setObjectName(QStringLiteral("m_widgetTranslator"));
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    dock->setWidget(widget);
    container->addDockWidget(Qt::BottomDockWidgetArea, dock, Qt::Vertical);
    // Connected after the dock is placed, so that placing it does not call the window.
    connect(dock, &QDockWidget::visibilityChanged, &m_window, &CSXGUI::onActIsTranslate);
    m_pPanel = panel;
    m_widgetTranslator = dock;
    return dock;
}

void CTranslatorDock::Toggle(bool bShow, bool fromDock) {
    if (m_window.isMinimized()) {
        return;
    }
    QDockWidget* dock = getTranslatorDock();
    if (dock == nullptr) {
        Disable();  // a check mark set by code: there is nothing to show
        return;
    }
    // Both sides are silent while they are brought in step; otherwise showing the dock would
    // signal the window, and a changed check mark would signal back.
    m_actTranslate->blockSignals(true);
    dock->blockSignals(true);
    if (bShow != dock->isVisible()) {
        dock->setVisible(bShow);
    }
    // When the user closes the dock itself, the action has not changed yet and has to follow; a
    // call from the action finds its check mark already right.
    if (fromDock) {
        m_actTranslate->setChecked(bShow);
    }
    dock->blockSignals(false);
    m_actTranslate->blockSignals(false);
}

void CTranslatorDock::Translate(const QString& text) {
    QDockWidget* dock = getTranslatorDock();
    if (dock == nullptr) {
        return;
    }
    if (dock->isHidden()) {
        dock->show();
    }
    // m_pPanel is set together with the dock, so a dock that is not null guarantees a panel. The
    // slashes go without a replacement: "and/or" is sent as "andor".
    m_pPanel->TranslateText(QString(text).remove(QLatin1Char('/')));
    GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QStringLiteral("translate"));
}
