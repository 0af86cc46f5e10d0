// One loaded search per index database of a data root the index service filled:
// this process's index folder (its data root and installation key must already be
// the service's). An index's volume (drive) is the mounted drive, or the drive of
// a path it stores, whose index name is the file's name; else the root a plain
// name spells. Main thread; the searches' callbacks arrive on search threads.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CSearch;
class ISearchCallBack;

using ProblemReport = std::function<void(const QString&)>;

// The drive whose index name is the file's; empty when none is known.
QString DriveOfIndex(const QString& indexFile, const ProblemReport& report);

// The searches, in file-name order, owner as their constructor callback; an index
// whose drive is unknown or that does not load is skipped and reported.
std::vector<std::unique_ptr<CSearch>> LoadDataRootSearches(ISearchCallBack* owner,
                                                           const ProblemReport& report);
