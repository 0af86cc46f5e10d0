// The search manager's loading body: makes sure the index service is installed
// and running on a first start, waits while it creates the first index, opens one
// CSearch per mounted volume that the index rules accept (two at a time), and at
// the end tells the user whether the service runs and whether the index is being
// updated.
//
// Recovery: only when an index file of an accepted volume exists and cannot be
// opened is the index store reset and the service restarted, at most
// kMaxIndexResets times; then (or when the service does not come back) message
// 1013. A volume without an index file is no damage: nothing is reset. The service
// is started through its controller, else its program runs detached without
// arguments (its launcher). Every wait is bounded; polls use LoaderSettings.h.
//
// A stop request (QThread::requestInterruption, when the window quits) ends every
// wait and the loading early, without the final question to the user.
//
// The loaded indexes are moved to the home thread (their timers outlive the
// loading thread). Volumes come from the index rule manager's volume source (tests set their own).
//
// Threads: the search manager's loading thread, which serves no events; the
// window is reached only through the relay object and IUiCallBack.
#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

class CDriveIndexMap;
class CIndexStat;
class CMsgLoop;
class CSearch;
class IUiCallBack;
class ISearchCallBack;
class QThread;
class QtServiceController;

class CIndexLoader {
public:
    CIndexLoader(CDriveIndexMap& drives, ISearchCallBack* owner, const QString& indexDir,
                 CIndexStat& stat, CMsgLoop* msgLoop, IUiCallBack* ui, QThread* home);
    ~CIndexLoader();

    // Steps up to the drive indexes; false when loading stops (index volume full,
    // or a stop request).
    bool Load();
    // The final service check and status text.
    void Finish();

private:
    struct PassResult {
        bool loaded = false;
        bool damaged = false;
    };

    bool IsServiceRunning() const;
    bool WaitForService(bool running, int timeoutMs) const;
    bool FirstStart();
    bool IndexVolumeFull() const;
    void StartService();
    void WaitForIndexCreation();
    bool IndexBeingCreated() const;
    QList<QSharedPointer<CSearch>> Candidates() const;
    PassResult LoadPass();
    bool Recover(int& resets);
    void ReportInvalidInstall();
    void ShowStatus(int textId, const QStringList& args = {});
    void ShowMessage(int textId);

    CDriveIndexMap& m_drives;
    ISearchCallBack* m_owner;
    QString m_indexDir;
    CIndexStat& m_stat;
    CMsgLoop* m_pMsgLoop;
    IUiCallBack* m_pUiCallBack;
    QThread* m_home;  // where the loaded indexes live on (the manager's thread)
    QSharedPointer<QtServiceController> m_controller;
};
