// The main window's numbered messages: a forced message always shows (a warning
// box, Ok); any other shows a box whose check box lets the user silence that
// message for good: its id joins m_setSilentMsg and the setting named by the id
// (WindowSettingNames.h) becomes "1", so a new window, also after a restart,
// reads it back and stays silent.
//
// The global relay's messages (ShowText: a text with its arguments filled in)
// always show, as information boxes.
//
// While the window is hidden (started for the tray) nothing is shown: a forced
// message is held (once each) and shown when the window appears (ShowHeld), one
// box after another, and so is a relay message of a window started hidden; any
// other is dropped. A held message that no longer holds (closed before the window
// appeared: the index was created meanwhile) is dropped. Boxes carry the dynamic
// property "langID" (their text id) so that Close can find them. User-interface thread.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QSet>
#include <QString>
#include <QtGlobal>

class QWidget;

class CMsgBoxPresenter {
public:
    // window: the parent of the boxes; it outlives the presenter.
    explicit CMsgBoxPresenter(QWidget* window);

    // Message textId (titled by text 1100, or titleId for a forced one).
    void Show(qint32 textId, bool force, qint32 titleId = kTitleId);
    // A relay message: text is textId's words with their arguments; held while the
    // window is hidden when startedHidden.
    void ShowText(qint32 textId, const QString& text, bool startedHidden);
    // Shows the messages held while the window was hidden, oldest first; a call
    // from inside one of their boxes leaves the rest to the call that runs.
    void ShowHeld();
    bool HasHeld() const { return !m_held.isEmpty(); }
    bool IsSilenced(qint32 textId);
    // Drops the held messages of textId; true when there was one.
    bool DropHeld(qint32 textId);
    // Drops the held messages of textId and closes the active window when it is
    // the box of textId.
    void Close(qint32 textId);

    static constexpr qint32 kTitleId = 1100;

private:
    struct Message {
        QMessageBox::Icon icon;
        qint32 titleId;
        qint32 textId;
        QString text;

        bool operator==(const Message& other) const {
            return icon == other.icon && titleId == other.titleId && textId == other.textId &&
                   text == other.text;
        }
    };

    // Shows message now, or holds it while the window is hidden (when hold).
    void ShowOrHold(const Message& message, bool hold);
    void ShowAlways(const Message& message);
    void ShowSilenceable(qint32 textId);
    void Silence(qint32 textId);

    QWidget* m_window;
    QSet<qint32> m_setSilentMsg;
    QList<Message> m_held;
    bool m_bShowingHeld = false;
};
