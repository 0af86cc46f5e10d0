// Fixture of the index service program's tests: the real sxservice runs with this
// test's data root (inherited XDG folders and status-block name), a settings
// store whose rules index ".txt" files below one test folder and nothing else,
// and shortened intervals. Helpers run the program's options, start a foreground
// service, call its JSON-RPC methods, read its log and list the processes that
// belong to this test. TearDown ends whatever the test left running, by PID.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

#include "QJsonRpcMessage.h"

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CServiceProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static QString ServiceProgram();
    // Files of these types (".html") below the tree are indexed as well; before
    // the service starts.
    void IndexTypesBelowTree(const QStringList& suffixes) const;
    // The fixture's rules: every file type kept out of "/" except ".txt" in the
    // tree (opens this process's settings store).
    void IndexOnlyTextFilesBelowTree() const;

    // Runs the program with args to its end; its output goes through files, so
    // a service it leaves behind never writes into a closed pipe.
    RunResult Run(const QStringList& args, int timeoutMs = 30000);
    // The same for another program (a tool), with the service's environment.
    RunResult RunProgram(const QString& program, const QStringList& args, int timeoutMs = 30000);
    // Starts "-exec_debug" of program (the built one when empty; output into a
    // file); waits until it serves JSON-RPC.
    std::unique_ptr<QProcess> StartForeground(const QString& program = QString());
    // Starts the detached service through the launcher and waits until it serves.
    bool LaunchService();

    // The PID the instance lock records; 0 when there is none.
    qint64 LockPid() const;
    // Live processes other than this one whose data root is this test's (the
    // service, its launchers and every helper it started).
    QList<qint64> TestProcesses() const;
    // Live sxservice processes of this test.
    QList<qint64> ServicePids() const;
    bool WaitForNoServiceLeft(int timeoutMs = 30000) const;

    // One request over a new connection, params by position (array) or by name
    // (object); an Invalid message when no connection could be made.
    QJsonRpcMessage Call(const QString& method, const QJsonValue& params = QJsonValue(),
                         int timeoutMs = 20000) const;
    // Result of Call, or an undefined value when it was no Response.
    QJsonValue Result(const QString& method, const QJsonValue& params = QJsonValue()) const;
    bool WaitForRpc(int timeoutMs = 30000) const;
    // Asks the service to sync folder and waits until that indexing is done (see
    // IndexingDone.h); false when the call failed or the end did not come in time.
    bool SyncFolderAndWait(const QString& folder, int timeoutMs = 60000) const;

    // Path -> stored content of every present document in the data root's
    // indexes, read as the search program reads them (what the service has
    // committed); empty when an index cannot be read right now.
    QHash<QString, QString> IndexedTexts() const;
    // The extraction segments in /dev/shm whose names carry pid as their creator.
    static QStringList SegmentsOf(qint64 pid);

    // Every log file of the data root, in name order.
    QString LogText() const;
    int LogCount(const QString& text) const;

    QProcessEnvironment m_env;
    QString m_tree;     // the indexed test folder
    QString m_outside;  // a folder the rules do not cover
    QString m_outputDir;
};
