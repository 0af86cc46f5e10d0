// Holding box rebuilds back; see the header.
#include "window/BoxReloadGate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

CBoxReloadGate::CBoxReloadGate(QComboBox* box, std::function<void()> rebuild, QObject* parent)
    : QObject(parent), m_box(box), m_rebuild(std::move(rebuild)) {
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &CBoxReloadGate::Request);
}

bool CBoxReloadGate::IsUserBusy(const QComboBox* box) {
    if (box->view() != nullptr && box->view()->isVisible()) {
        return true;
    }
    const QLineEdit* edit = box->lineEdit();
    return box->hasFocus() || (edit != nullptr && edit->hasFocus());
}

bool CBoxReloadGate::Request() {
    // An empty box has nothing the user could be working with.
    if (m_box->count() > 0 && IsUserBusy(m_box)) {
        m_retry.start();
        return false;
    }
    m_retry.stop();
    m_rebuild();
    return true;
}
