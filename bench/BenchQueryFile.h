// The query file of the benchmarks that search an index service's data root, and
// pointing this process at such a data root.
//
// Query file: UTF-8, one query a line: a search type (0 word prefix, 1 phrase,
// 2 operators, 4 regular expression), a tab, the pattern; a line without a tab
// is a type-0 word. Blank lines are skipped.
// Main thread.
#pragma once

#include <QString>
#include <functional>
#include <vector>

struct BenchQuery {
    int type = 0;
    QString pattern;
};

// The queries of the file; false (reported with the line number) on a bad line.
bool ReadBenchQueries(const QString& file, std::vector<BenchQuery>& queries,
                      const std::function<void(const QString&)>& fail);

// Whether dataRoot holds a data root (its product folder).
bool IsBenchDataRoot(const QString& dataRoot);

// Points this process's data root at dataRoot, before anything resolves a path;
// false (reported) when it holds none.
bool UseBenchDataRoot(const QString& dataRoot, const std::function<void(const QString&)>& fail);

// Whether the data root holds its installation key, without which no index opens
// (a new key would be made instead); reported when it does not.
bool HasInstallationKey(const QString& dataRoot, const std::function<void(const QString&)>& fail);
