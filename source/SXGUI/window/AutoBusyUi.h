// A busy guard that also keeps a widget's painting off while it lives. Painting
// comes back on before the counter goes down; with nested guards the inner one's
// end turns painting on again. A null widget is left alone. UI thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include "window/AutoBusy.h"

class CAutoBusyUi : public CAutoBusy {
public:
    CAutoBusyUi(QAtomicInt* counter, QWidget* widget);
    ~CAutoBusyUi() override;

private:
    QPointer<QWidget> m_pWidget;
};
