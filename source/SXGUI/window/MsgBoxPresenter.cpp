// The window's numbered messages; see the header.
#include "window/MsgBoxPresenter.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "filetypes/ListTexts.h"
#include "settings/SettingAccess.h"
#include "window/WindowSettingNames.h"

CMsgBoxPresenter::CMsgBoxPresenter(QWidget* window) : m_window(window) {}

// A forced message ignores silencing and waits while the window is hidden. Any other is lost while
// the window is hidden, and titleId has no effect on it.
void CMsgBoxPresenter::Show(qint32 textId, bool force, qint32 titleId) {
    if (force) {
        ShowOrHold({QMessageBox::Warning, titleId, textId, ListText(textId)}, true);
        return;
    }
    if (!m_window->isHidden() && !IsSilenced(textId)) {
        ShowSilenceable(textId);
    }
}

void CMsgBoxPresenter::ShowText(qint32 textId, const QString& text, bool startedHidden) {
    ShowOrHold({QMessageBox::Information, kTitleId, textId, text}, startedHidden);
}

void CMsgBoxPresenter::ShowOrHold(const Message& message, bool hold) {
    // Without hold the box appears even over a hidden window.
    if (!hold || !m_window->isHidden()) {
        ShowAlways(message);
        return;
    }
    // Equality covers the text too, so one textId with two different arguments is held twice,
    // while an exact repeat is held once.
    if (!m_held.contains(message)) {
        m_held.append(message);
    }
}

void CMsgBoxPresenter::ShowHeld() {
    // The window may be shown again while a box is up (a show event of the window
    // system): a second box over the first would hide it.
    if (m_bShowingHeld) {
        return;
    }
    m_bShowingHeld = true;
    // Each box runs its own event loop, in which the window may be hidden or messages dropped, so
    // both conditions are tested again every time. The message leaves the list before its box
    // opens and cannot be shown twice; if the window is hidden, the rest stays held.
    while (!m_held.isEmpty() && !m_window->isHidden()) {
        ShowAlways(m_held.takeFirst());
    }
    m_bShowingHeld = false;
}

// Only a silenced answer is remembered; for any other message the setting is read again at each
// call.
bool CMsgBoxPresenter::IsSilenced(qint32 textId) {
    if (m_setSilentMsg.contains(textId)) {
        return true;
    }
    QString stored;
    if (GetSettingValue(SilentMessageSetting(textId), stored) && stored.toInt() != 0) {
        m_setSilentMsg.insert(textId);
        return true;
    }
    return false;
}

bool CMsgBoxPresenter::DropHeld(qint32 textId) {
    // The kept messages move to the front in their old order and the tail is cut off. Dropping A
    // from A, B, A leaves B, and kept then points just behind it.
    const auto kept = std::remove_if(m_held.begin(), m_held.end(), [textId](const Message& held) {
        return held.textId == textId;
    });
    const bool dropped = kept != m_held.end();
    m_held.erase(kept, m_held.end());
    return dropped;
}

void CMsgBoxPresenter::Close(qint32 textId) {
    DropHeld(textId);
    // The cast gives null when no window is active or the active one is not a message box. Only
    // the active box is looked at, not one lying behind it.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
    if (box != nullptr && box->property("langID").toInt() == textId) {
        box->close();
    }
}

void CMsgBoxPresenter::ShowAlways(const Message& message) {
    QMessageBox box(message.icon, ListText(message.titleId), message.text, QMessageBox::Ok,
                    m_window);
    box.setDefaultButton(QMessageBox::NoButton);
    // The id must be on the box before exec, which returns only once the box is closed; Close
    // finds it by this property meanwhile.
    box.setProperty("langID", message.textId);
    box.exec();
}

void CMsgBoxPresenter::ShowSilenceable(qint32 textId) {
    QMessageBox box(QMessageBox::Warning, ListText(kTitleId), ListText(textId), QMessageBox::Ok,
                    m_window);
    box.button(QMessageBox::Ok)->setText(ListText(1069));
    box.setProperty("langID", textId);
    // The box owns the check box, and both end with this call. The lambda's use of this is
    // therefore limited to the time exec runs.
    auto* silence = new QCheckBox(ListText(1137), &box);
    box.setCheckBox(silence);
    // Switching it off again undoes nothing: the choice was stored at once.
    QObject::connect(silence, &QCheckBox::toggled, [this, textId](bool on) {
        if (on) {
            Silence(textId);
        }
    });
    box.exec();
}

void CMsgBoxPresenter::Silence(qint32 textId) {
    // The set silences the message for this presenter at once, without another look at the
    // settings.
    m_setSilentMsg.insert(textId);
    SetSettingValue(SilentMessageSetting(textId), QStringLiteral("1"));
}
