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

bool RanInOwnProcess() {
    static const char* const kMarker = "SX_TEST_IN_OWN_PROCESS";
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    if (qEnvironmentVariableIsSet(kMarker) || unit->test_to_run_count() <= 1) {
        return false;
    }
    const ::testing::TestInfo* test = unit->current_test_info();
    const QString name = QStringLiteral("%1.%2").arg(QLatin1String(test->test_suite_name()),
                                                     QLatin1String(test->name()));
    QProcessEnvironment env;
    env.insert(QLatin1String(kMarker), QStringLiteral("1"));
    // The copy takes a status block and a settings lock of its own (TestMain).
    env.insert(QStringLiteral("SX_TEST_OWN_NAMES"), QStringLiteral("1"));
    const auto child = StartSelf(name, env);
    // As long as CTest lets the longest test run.
    EXPECT_TRUE(FinishedWell(*child, 900000)) << name.toStdString() << " failed in its own process";
    return true;
}

}  // namespace sxtest
