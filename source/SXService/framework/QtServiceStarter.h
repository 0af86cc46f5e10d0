// Calls the service's start hook as the first event of the running loop. Main thread.
#pragma once

#include <QObject>

class QtServiceBasePrivate;

class QtServiceStarter : public QObject {
    Q_OBJECT

public:
    explicit QtServiceStarter(QtServiceBasePrivate* service);

public slots:
    void slotStart();

private:
    QtServiceBasePrivate* d_ptr;
};
