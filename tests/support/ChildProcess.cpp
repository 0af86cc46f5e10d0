// Starts copies of the running test program; see the header.
#include "ChildProcess.h"

#include <QCoreApplication>

namespace sxtest {

std::unique_ptr<QProcess> StartSelf(const QString& test, const QProcessEnvironment& env) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        merged.insert(name, env.value(name));
    }
    child->setProcessEnvironment(merged);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    return child;
}

bool FinishedWell(QProcess& child, int timeoutMs) {
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

}  // namespace sxtest
