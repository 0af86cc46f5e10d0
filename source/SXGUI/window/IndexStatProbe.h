// The index status bar's eyes, on a worker thread of their own: one probe asks
// whether the index service runs, reads the shared index status block or, when
// the block cannot be shared, asks the service over its local JSON-RPC service;
// another fetches the progress detail for the tool tip. Both may wait (the
// process check and the service's answers take up to their own bounds), which is
// why none of this runs on the user-interface thread. Results go back as queued
// signals. Lives on the bar's probe thread; only its slots are called from outside.
#pragma once

#include <QObject>
#include <QVariantMap>
#include <functional>

// What one poll saw.
struct IndexStatReading {
    bool bRunning = false;    // the index service process runs
    bool bShared = false;     // the values come from the shared status block
    bool bConnected = false;  // without the block: the service answered
    bool bFinished = false;
    int nProgress = 0;
    qint64 nRemain = 0;      // bytes still to index
    qint32 nRenewCount = 0;  // renew generation (block only)
};
Q_DECLARE_METATYPE(IndexStatReading)

class CIndexStatProbe : public QObject {
    Q_OBJECT
public:
    // serviceRunning answers whether the index service runs; empty: the process check.
    explicit CIndexStatProbe(std::function<bool()> serviceRunning = {});

public Q_SLOTS:
    void Poll();
    void FetchDetail();

Q_SIGNALS:
    void msgPolled(const IndexStatReading& reading);
    // ok false: the service does not run or did not answer.
    void msgDetail(bool ok, int progress, const QVariantMap& detail);

private:
    bool IsServiceRunning() const;
    static void ReadBlockOrService(IndexStatReading& reading);

    std::function<bool()> m_serviceRunning;
};
