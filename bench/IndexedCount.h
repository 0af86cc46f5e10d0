// The documents an index service left in the index databases of a data root, as
// "index" counts them after its run; also the "indexed" subcommand of serlix-bench,
// which prints that count for a data root whose programs have ended (nothing may
// read the index while the service writes it).
#pragma once

#include <QPair>
#include <QString>
#include <functional>

// {count of present documents, sizes of the files on disk they came from} of
// every index database in indexDir; {-1, -1} on a database error (reported).
QPair<qint64, qint64> CountIndexed(const QString& indexDir,
                                   const std::function<void(const QString&)>& fail);

// Usage: indexed --data DIR; prints {"files","bytes"}.
int RunIndexedCount(int argc, char** argv);
