// The "--cpus LIST" option of the indexing benchmarks: LIST in taskset's
// notation (CPU numbers and ranges, comma-separated: "0", "0-3", "0,2,4-7",
// "0-7:2" for every second one) is checked here, and the measured program runs
// as "taskset -c LIST PROGRAM ARGUMENTS...". taskset sets the affinity and then
// executes the program in its own process, so the process id stays the program's
// and every process it starts inherits the affinity. Any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The CPU numbers of list, ascending and without repeats; empty when list is not
// in taskset's notation (a range backwards, a stride of 0, anything else).
QList<int> ParseCpuList(const QString& list);

// An empty text when list names only CPUs this process may run on, else why not.
QString CheckCpuList(const QString& list);

// Rewrites program (a path, taken as absolute) and arguments to run under
// "taskset -c cpus"; nothing when cpus is empty.
void RunOnCpus(const QString& cpus, QString& program, QStringList& arguments);
