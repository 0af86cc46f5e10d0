// The quick seams of the real programs; see the header.
#include "QuickServiceSeams.h"

namespace sxtest {

namespace {

const char* const kSeams[][2] = {
    {"SX_INDEXER_STATUS_MS", "200"},
    {"SX_INDEX_COMMIT_MS", "500"},
    {"SX_INDEX_MERGE_MS", "1000"},
    {"SX_CHANGE_COMMIT_MS", "300"},
    {"SX_CHANGE_QUIET_MS", "300"},
    {"SX_GUI_LOAD_POLL_MS", "100"},
    {"SX_GUI_SERVICE_WAIT_MS", "30000"},
    {"SX_SERVICE_STOP_WAIT_MS", "30000"},
    {"SX_GUI_INDEX_CREATE_WAIT_MS", "90000"},
    {"SX_INDEX_STAT_POLL_MS", "300"},
};

}  // namespace

void InsertQuickServiceSeams(QProcessEnvironment& env) {
    for (const auto& seam : kSeams) {
        env.insert(seam[0], seam[1]);
    }
}

}  // namespace sxtest
