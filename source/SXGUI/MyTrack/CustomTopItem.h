// The widget in the second column of a quick-history date header: a clear button
// for the group, shown while the pointer is over the header unless the group is
// empty. User-interface thread.
#pragma once

#include <QWidget>

#include "MyTrack/HistoryDates.h"

class QToolButton;

class CCustomTopItem : public QWidget {
    Q_OBJECT
public:
    explicit CCustomTopItem(TimePeriod period, QWidget* parent = nullptr);

    TimePeriod Period() const { return m_period; }
    void SetEmpty(bool empty);
    bool IsEmpty() const { return m_isEmpty; }
    bool IsButtonShown() const;

signals:
    void delHistories(TimePeriod tpDay);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TimePeriod m_period;
    bool m_isEmpty = false;
    QToolButton* m_clearButton;
};
