// Pool sizes and the large-document threshold by core count.
#include "indexer/IndexerSizing.h"

#include <algorithm>

namespace {

// Documents only go to the large-document queue when there are cores to spare:
// on 4 cores or fewer the threshold is out of reach (1 TiB).
qint64 ThresholdForCores(int cores) {
    if (cores <= 4)
        return 1099511627776LL;
    if (cores >= 128)
        return 4194304;
    if (cores >= 64)
        return 2097152;
    if (cores >= 32)
        return 1048576;
    if (cores >= 17)
        return 262144;
    return 65536;
}

}  // namespace

IndexerSizing ComputeIndexerSizing(int cores) {
    IndexerSizing sizing;
    sizing.archivePool = std::clamp(cores * 15 / 100, 2, 4);
    const int team = std::min(cores * 30 / 100, 4);
    sizing.ompTeam = team <= 0 ? 1 : team;
    const int small = std::min(cores * 18 / 100, 2);
    sizing.smallPool = small <= 0 ? 1 : small;
    sizing.parallelThreshold = ThresholdForCores(cores);
    return sizing;
}
