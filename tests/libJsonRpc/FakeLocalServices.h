// Test doubles of the index service's "SXRpcServer.Indexer" and the search
// program's "SXRpcServer.GUI", with the method names and parameters the clients
// call, served on the real local-socket server. Modes:
//   "answer"  every method answers its entry of a results object (defaults: true for
//             the sync, hand-over, message and merge methods, 42 for GetProgress, 5000000000 for
//             GetDataSizeRemain, a small map for GetProgressDetail, null for the
//             progress-accounting methods);
//   "silent"  requests are taken and never answered;
//   "error"   no service is registered: every request gets a -32601 error;
//   "die"     the serving process ends on the first request.
// The slots answer QJsonValue so that a test can make any method answer anything;
// names, parameters and wire form are those of the real services.
// Every request a service takes is appended to a log file as one compact JSON line.
// FakeServiceProcess runs one in a child process that shares the test's data root
// (the child is this test program running FakeServiceChild.Serve). Test thread.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "QJsonRpcService.h"

namespace sxtest {

class FakeService : public QJsonRpcService {
    Q_OBJECT
public:
    FakeService(const QString& mode, const QJsonObject& results, const QString& logPath);

protected:
    // Logs the current request, then answers by the mode.
    QJsonValue Answer(const char* method, const QJsonValue& defaultResult);

private:
    QString m_mode;
    QJsonObject m_results;
    QString m_logPath;
};

class FakeIndexerService : public FakeService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.Indexer")
public:
    using FakeService::FakeService;

public Q_SLOTS:
    QJsonValue SyncIndex();
    QJsonValue SyncIndexByFolder(const QString& qstrFolder);
    QJsonValue SyncIndexByFiles(const QStringList& qslFiles);
    QJsonValue SyncSchedule();
    QJsonValue GetProgress();
    QJsonValue GetDataSizeRemain();
    QJsonValue GetProgressDetail();
    QJsonValue AddTo(const QVariantMap& doN);
    QJsonValue EndTo(const QVariantMap& doN);
    QJsonValue AddToParse(const QVariantMap& ParseN);
    QJsonValue EndToParse(const QVariantMap& ParseN);
};

class FakeGuiService : public FakeService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.GUI")
public:
    using FakeService::FakeService;

public Q_SLOTS:
    QJsonValue SetDir(const QString& qstrPath);
    QJsonValue Search(const QString& qstrKey, const QString& qstrPath, const QString& qstrName,
                      const QString& qstrExts, int nSearchType);
    QJsonValue ShowSerlix();
    QJsonValue ShowMessageBox(int nLangId, const QStringList& qslArg);
    QJsonValue TryMergeIdx(const QString& qstrIndex);
    QJsonValue FinishMergeIdx(const QString& qstrIndex);
};

// A fake service of kind "indexer" or "gui" in mode, or null for "error".
std::unique_ptr<FakeService> MakeFakeService(const QString& kind, const QString& mode,
                                             const QJsonObject& results, const QString& logPath);

// The requests logged in a file, oldest first.
QList<QJsonObject> ReadRequestLog(const QString& logPath);

class FakeServiceProcess {
public:
    // Starts the child and waits until it listens (Started() tells).
    FakeServiceProcess(const QString& kind, const QString& mode,
                       const QJsonObject& results = QJsonObject());
    ~FakeServiceProcess();
    FakeServiceProcess(const FakeServiceProcess&) = delete;
    FakeServiceProcess& operator=(const FakeServiceProcess&) = delete;

    bool Started() const { return m_started; }
    // Ends the child: closes its input and waits for it.
    bool Stop();
    // The logged requests, once at least count have come (waits up to 5 s).
    QList<QJsonObject> Requests(int count) const;

private:
    std::unique_ptr<QProcess> m_child;
    QString m_logPath;
    bool m_started = false;
};

}  // namespace sxtest
