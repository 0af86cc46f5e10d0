// Holds a rebuild of one of the window's input boxes back while the user works
// with that box, and runs it once the user has left it: a box is busy while its
// list is open or it (or its line edit) has the keyboard focus. A held rebuild is
// tried again every kRetryMs until the box is free; requests meanwhile fold into
// it. User-interface thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QComboBox;

class CBoxReloadGate : public QObject {
    Q_OBJECT

public:
    static constexpr int kRetryMs = 1000;

    CBoxReloadGate(QComboBox* box, std::function<void()> rebuild, QObject* parent = nullptr);

    // Rebuilds now when the box is free; true when it did.
    bool Request();
    bool IsHeld() const { return m_retry.isActive(); }
    // Whether the user is working with box (list open or focus in it).
    static bool IsUserBusy(const QComboBox* box);

private:
    QComboBox* m_box;
    std::function<void()> m_rebuild;
    QTimer m_retry;
};
