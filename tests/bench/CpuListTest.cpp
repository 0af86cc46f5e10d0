// The "--cpus" option: taskset's list notation, the check against the CPUs this
// process may use, and the command line that runs a program (and what it starts)
// on those CPUs.
#include "CpuList.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <QProcess>

namespace {

// The first CPU this process may run on.
int FirstAllowedCpu() {
    // CPU 0 may be closed to this process, for instance in a container, so the tests ask for a
    // usable one. The result is -1 when the mask cannot be read or is empty.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            return cpu;
        }
    }
    return -1;
}

TEST(CpuList, ParsesTasksetNotation) {
    struct Case {
        const char* list;
        QList<int> expected;
    };
    // A range may carry a step, so "0-7:2" gives 0, 2, 4, 6. The result is sorted and free of
    // duplicates: "5,1-2,2" names 2 twice and yields 1, 2, 5.
    const Case kCases[] = {
        {"0", {0}},
        {"3", {3}},
        {"0-3", {0, 1, 2, 3}},
        {"0,2,4-5", {0, 2, 4, 5}},
        {"0-7:2", {0, 2, 4, 6}},
        {"5,1-2,2", {1, 2, 5}},
        {"2-2", {2}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ParseCpuList(QString::fromLatin1(c.list)), c.expected) << c.list;
    }
}

TEST(CpuList, RefusesWhatIsNoList) {
    // Among these are a reversed range, a step of zero, a step without a range, empty items and a
    // number too large for a CPU.
    const char* const kBad[] = {"",     "a",     "-1",  "1-",      "3-1", "0,",    ",0",
                                "0 ,1", "0-4:0", "0:2", "0-4:2:1", "0x1", "99999", "1,,2"};
    for (const char* list : kBad) {
        EXPECT_TRUE(ParseCpuList(QString::fromLatin1(list)).isEmpty()) << list;
        // The two functions signal refusal in opposite ways: the parser by an empty list, the
        // check by a non-empty message.
        EXPECT_FALSE(CheckCpuList(QString::fromLatin1(list)).isEmpty()) << list;
    }
}

TEST(CpuList, AcceptsOnlyCpusThisProcessMayUse) {
    const int cpu = FirstAllowedCpu();
    ASSERT_GE(cpu, 0);
    EXPECT_EQ(CheckCpuList(QString::number(cpu)), QString());
    // The highest number a cpu_set_t can hold is valid notation, so the refusal has to come from
    // the comparison with the allowed CPUs. The message must name the CPU.
    const QString unavailable = CheckCpuList(QString::number(CPU_SETSIZE - 1));
    EXPECT_TRUE(unavailable.contains(QString::number(CPU_SETSIZE - 1)))
        << unavailable.toStdString();
}

TEST(CpuList, WrapsTheProgramInTaskset) {
    QString program = QStringLiteral("/opt/x/sxservice");
    QStringList arguments{QStringLiteral("-exec_debug")};
    // RunOnCpus changes both variables in place; an empty list leaves them as they are, and the
    // next call builds on that.
    RunOnCpus(QString(), program, arguments);
    EXPECT_EQ(program, QStringLiteral("/opt/x/sxservice"));
    EXPECT_EQ(arguments, QStringList{QStringLiteral("-exec_debug")});

    RunOnCpus(QStringLiteral("0-1"), program, arguments);
    EXPECT_EQ(program, QStringLiteral("taskset"));
    EXPECT_EQ(arguments,
              (QStringList{QStringLiteral("-c"), QStringLiteral("0-1"),
                           QStringLiteral("/opt/x/sxservice"), QStringLiteral("-exec_debug")}));
}

// The program runs on the CPUs, and so does every process it starts.
TEST(CpuList, TheProgramAndItsChildrenRunOnTheCpus) {
    // A single CPU makes the kernel print one plain number, which can be compared as text.
    const QString cpu = QString::number(FirstAllowedCpu());
    QString program = QStringLiteral("/bin/sh");
    // In grep, /proc/self is grep's own entry, so the line shows the mask that came down through
    // taskset and the shell.
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("grep Cpus_allowed_list: /proc/self/status")};
    RunOnCpus(cpu, program, arguments);
    QProcess run;
    run.start(program, arguments);
    // Also false when taskset could not be started; errorString() then says why.
    ASSERT_TRUE(run.waitForFinished(60000)) << run.errorString().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // simplified() turns the tab after the colon into a space and drops the newline, so CPU 3
    // reads "Cpus_allowed_list: 3".
    const QString output = QString::fromUtf8(run.readAllStandardOutput()).simplified();
    EXPECT_EQ(output, QStringLiteral("Cpus_allowed_list: ") + cpu);
}

}  // namespace
