// The main window's numbered messages: a forced message always shows (a warning
// box, Ok); any other shows a box whose check box lets the user silence that
// message for good: its id joins m_setSilentMsg and the setting named by the id
// (WindowSettingNames.h) becomes "1", so a new window, also after a restart,
// reads it back and stays silent.
//
// While the window is hidden (started for the tray) nothing is shown: a forced
// message is held (once per id) and shown when the window appears (ShowHeld);
// any other is dropped. Boxes carry the dynamic property "langID" (their text id)
// so that Close can find them. User-interface thread.
#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QtGlobal>

class QWidget;

class CMsgBoxPresenter {
public:
    // window: the parent of the boxes; it outlives the presenter.
    explicit CMsgBoxPresenter(QWidget* window);

    // Message textId (titled by text 1100, or titleId for a forced one).
    void Show(qint32 textId, bool force, qint32 titleId = kTitleId);
    // Shows the forced messages held while the window was hidden, oldest first.
    void ShowHeld();
    bool HasHeld() const { return !m_held.isEmpty(); }
    bool IsSilenced(qint32 textId);
    // Closes the active window when it is the box of textId.
    static void Close(qint32 textId);

    static constexpr qint32 kTitleId = 1100;

private:
    void ShowForced(qint32 textId, qint32 titleId);
    void ShowSilenceable(qint32 textId);
    void Silence(qint32 textId);

    QWidget* m_window;
    QSet<qint32> m_setSilentMsg;
    QList<QPair<qint32, qint32>> m_held;  // text id, title id
};
