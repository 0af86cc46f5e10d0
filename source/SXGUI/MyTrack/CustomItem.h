// The widget in the second column of a quick-history row: the record's time, and
// a delete button in its place while the pointer is over the row. One row shows
// its button at a time: the row entered last is remembered process-wide, and the
// next row entered (or a move over another row) puts the old one back when the
// pointer has left it. User-interface thread.
#pragma once

#include <QWidget>

#include "MyTrack/HistoryDates.h"

class QLabel;
class QToolButton;

class CCustomItem : public QWidget {
    Q_OBJECT
public:
    // group decides the time's form: "%H:%M" for today and yesterday, else with the date.
    CCustomItem(int id, qint64 time, TimePeriod group, QWidget* parent = nullptr);

    int Id() const { return m_id; }
    qint64 Time() const { return m_time; }
    bool IsButtonShown() const;

signals:
    void delHistory(int iHistoryID);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void UpdateTimeText(TimePeriod group);
    void ShowButton(bool show);
    // The row entered before this one gives its button back once the pointer is off it.
    static void ReleaseHovered();

    int m_id;
    qint64 m_time;
    QLabel* m_timeLabel;
    QToolButton* m_deleteButton;
};
