// The translation panel of the main window: a dock "m_widgetTranslator" at the
// bottom of the preview container, made on first use and kept, holding the panel
// of the translation library "libtrans.so.1". The library is loaded at run time by
// its path beside this program or in its "lib" folder (never through the loader's
// search path); without it, or when it gives no usable panel, the program runs on
// and the translate action is disabled. The dock's visibility and the translate
// action stay in step, except while the window is minimised (minimising hides the
// dock, which must not uncheck the action). Text to translate comes without "/".
// Before the dock is first made, an unreachable network is reported once
// (IsNetworkReachable, whose address is a setting: without one it counts as
// unreachable). Main thread; owned by the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CSXGUI;
class ITranslatorPanel;
class QAction;
class QDockWidget;
class QWidget;

class CTranslatorDock : public QObject {
    Q_OBJECT
public:
    // Looks for the library at once; translate is the tool menu's checkable action.
    CTranslatorDock(CSXGUI& window, QAction* translate);

    // Where the library is looked for: the folder and its "lib" folder. Tests set
    // their own; an empty folder restores this program's own folder.
    static void SetLibraryFolder(const QString& folder);
    // The library file found for folder; empty when there is none.
    static QString FindLibrary(const QString& folder);

    bool IsAvailable() const { return m_pGetTranslator != nullptr; }
    // The dock, made when it does not exist yet; null when no panel can be had.
    QDockWidget* getTranslatorDock();
    // bShow from the action or from the dock (fromDock).
    void Toggle(bool bShow, bool fromDock);
    void Translate(const QString& text);

private:
    using GetTranslatorFn = QWidget* (*)();

    void Disable();

    CSXGUI& m_window;
    QAction* m_actTranslate = nullptr;
    GetTranslatorFn m_pGetTranslator = nullptr;
    QPointer<QDockWidget> m_widgetTranslator;
    ITranslatorPanel* m_pPanel = nullptr;
};
