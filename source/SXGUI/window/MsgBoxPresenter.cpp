// The window's numbered messages; see the header.
#include "window/MsgBoxPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "settings/SettingAccess.h"
#include "window/ListTexts.h"
#include "window/WindowSettingNames.h"

CMsgBoxPresenter::CMsgBoxPresenter(QWidget* window) : m_window(window) {}

void CMsgBoxPresenter::Show(qint32 textId, bool force, qint32 titleId) {
    if (m_window->isHidden()) {
        const QPair<qint32, qint32> message(textId, titleId);
        if (force && !m_held.contains(message)) {
            m_held.append(message);
        }
        return;
    }
    if (force) {
        ShowForced(textId, titleId);
        return;
    }
    if (!IsSilenced(textId)) {
        ShowSilenceable(textId);
    }
}

void CMsgBoxPresenter::ShowHeld() {
    while (!m_held.isEmpty() && !m_window->isHidden()) {
        const QPair<qint32, qint32> message = m_held.takeFirst();
        ShowForced(message.first, message.second);
    }
}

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

void CMsgBoxPresenter::Close(qint32 textId) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeWindow());
    if (box != nullptr && box->property("langID").toInt() == textId) {
        box->close();
    }
}

void CMsgBoxPresenter::ShowForced(qint32 textId, qint32 titleId) {
    QMessageBox box(QMessageBox::Warning, ListText(titleId), ListText(textId), QMessageBox::Ok,
                    m_window);
    box.setDefaultButton(QMessageBox::NoButton);
    box.setProperty("langID", textId);
    box.exec();
}

void CMsgBoxPresenter::ShowSilenceable(qint32 textId) {
    QMessageBox box(QMessageBox::Warning, ListText(kTitleId), ListText(textId), QMessageBox::Ok,
                    m_window);
    box.button(QMessageBox::Ok)->setText(ListText(1069));
    box.setProperty("langID", textId);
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
    m_setSilentMsg.insert(textId);
    SetSettingValue(SilentMessageSetting(textId), QStringLiteral("1"));
}
