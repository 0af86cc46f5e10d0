// Fake local services and the child process that serves them; see the header.
#include "FakeLocalServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include "ChildProcess.h"
#include "QJsonRpcLocalServer.h"
#include "SharedDataRoot.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"

namespace sxtest {

namespace {

constexpr int kChildWaitMs = 10000;
// A child whose parent forgot it still ends.
constexpr int kChildLifetimeMs = 60000;

void AppendLine(const QString& path, const QByteArray& line) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line + '\n');
    }
}

QString SocketPathOf(const QString& kind) {
    return kind == "gui" ? GuiSocketPath() : IndexerSocketPath();
}

}  // namespace

FakeService::FakeService(const QString& mode, const QJsonObject& results, const QString& logPath)
    : m_mode(mode), m_results(results), m_logPath(logPath) {}

QJsonValue FakeService::Answer(const char* method, const QJsonValue& defaultResult) {
    const QJsonObject request = currentRequest().request().toObject();
    AppendLine(m_logPath, QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (m_mode == "die") {
        _exit(0);
    }
    if (m_mode == "silent") {
        beginDelayedResponse();  // and never respond
        return QJsonValue();
    }
    return m_results.contains(method) ? m_results.value(method) : defaultResult;
}

QJsonValue FakeIndexerService::SyncIndex() {
    return Answer("SyncIndex", true);
}
QJsonValue FakeIndexerService::SyncIndexByFolder(const QString&) {
    return Answer("SyncIndexByFolder", true);
}
QJsonValue FakeIndexerService::SyncIndexByFiles(const QStringList&) {
    return Answer("SyncIndexByFiles", true);
}
QJsonValue FakeIndexerService::SyncSchedule() {
    return Answer("SyncSchedule", true);
}
QJsonValue FakeIndexerService::GetProgress() {
    return Answer("GetProgress", 42);
}
QJsonValue FakeIndexerService::GetDataSizeRemain() {
    return Answer("GetDataSizeRemain", 5000000000.0);
}
QJsonValue FakeIndexerService::GetProgressDetail() {
    return Answer("GetProgressDetail", QJsonObject{{"1", QJsonObject{{"nCount", 3}}}});
}
QJsonValue FakeIndexerService::AddTo(const QVariantMap&) {
    return Answer("AddTo", QJsonValue::Null);
}
QJsonValue FakeIndexerService::EndTo(const QVariantMap&) {
    return Answer("EndTo", QJsonValue::Null);
}
QJsonValue FakeIndexerService::AddToParse(const QVariantMap&) {
    return Answer("AddToParse", QJsonValue::Null);
}
QJsonValue FakeIndexerService::EndToParse(const QVariantMap&) {
    return Answer("EndToParse", QJsonValue::Null);
}

QJsonValue FakeGuiService::SetDir(const QString&) {
    return Answer("SetDir", true);
}
QJsonValue FakeGuiService::Search(const QString&, const QString&, const QString&, const QString&,
                                  int) {
    return Answer("Search", true);
}
QJsonValue FakeGuiService::ShowSerlix() {
    return Answer("ShowSerlix", true);
}
QJsonValue FakeGuiService::ShowMessageBox(int, const QStringList&) {
    return Answer("ShowMessageBox", true);
}
QJsonValue FakeGuiService::TryMergeIdx(const QString&) {
    return Answer("TryMergeIdx", true);
}
QJsonValue FakeGuiService::FinishMergeIdx(const QString&) {
    return Answer("FinishMergeIdx", true);
}

std::unique_ptr<FakeService> MakeFakeService(const QString& kind, const QString& mode,
                                             const QJsonObject& results, const QString& logPath) {
    if (mode == "error") {
        return nullptr;
    }
    if (kind == "gui") {
        return std::make_unique<FakeGuiService>(mode, results, logPath);
    }
    return std::make_unique<FakeIndexerService>(mode, results, logPath);
}

QList<QJsonObject> ReadRequestLog(const QString& logPath) {
    QList<QJsonObject> requests;
    for (const QByteArray& line : ReadFile(logPath).split('\n')) {
        if (!line.isEmpty()) {
            requests << QJsonDocument::fromJson(line).object();
        }
    }
    return requests;
}

FakeServiceProcess::FakeServiceProcess(const QString& kind, const QString& mode,
                                       const QJsonObject& results) {
    m_logPath = MakeTempDir("fake-" + kind) + "/requests.log";
    QProcessEnvironment env = ParentDataRootEnv();
    env.insert("SX_FAKE_KIND", kind);
    env.insert("SX_FAKE_MODE", mode);
    env.insert("SX_FAKE_LOG", m_logPath);
    env.insert("SX_FAKE_RESULTS", QJsonDocument(results).toJson(QJsonDocument::Compact));
    m_child = StartSelf("FakeServiceChild.Serve", env);
    const QString ready = m_logPath + ".ready";
    m_started = WaitUntil([&]() { return QFile::exists(ready); }, kChildWaitMs);
}

FakeServiceProcess::~FakeServiceProcess() {
    Stop();
}

bool FakeServiceProcess::Stop() {
    if (!m_child || m_child->state() == QProcess::NotRunning) {
        return true;
    }
    m_child->closeWriteChannel();
    return FinishedWell(*m_child, kChildWaitMs);
}

QList<QJsonObject> FakeServiceProcess::Requests(int count) const {
    WaitUntil([&]() { return ReadRequestLog(m_logPath).size() >= count; }, 5000);
    return ReadRequestLog(m_logPath);
}

}  // namespace sxtest

// The child side of FakeServiceProcess: serves until its input closes.
TEST(FakeServiceChild, Serve) {
    const QString kind = qEnvironmentVariable("SX_FAKE_KIND");
    if (kind.isEmpty()) {
        GTEST_SKIP() << "run by the client tests through FakeServiceProcess";
    }
    ASSERT_TRUE(sxtest::AdoptParentDataRoot());
    const QString logPath = qEnvironmentVariable("SX_FAKE_LOG");
    const QJsonObject results = QJsonDocument::fromJson(qgetenv("SX_FAKE_RESULTS")).object();
    QJsonRpcLocalServer server;
    // Declared after the server, so it goes first and the server never deletes it.
    const auto service =
        sxtest::MakeFakeService(kind, qEnvironmentVariable("SX_FAKE_MODE"), results, logPath);
    if (service) {
        ASSERT_TRUE(server.addService(service.get()));
    }
    ASSERT_TRUE(server.listenUserOnly(sxtest::SocketPathOf(kind)));
    ASSERT_TRUE(sxtest::WriteFile(logPath + ".ready", "listening"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input]() {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    QTimer::singleShot(sxtest::kChildLifetimeMs, QCoreApplication::quit);
    QCoreApplication::exec();
}
