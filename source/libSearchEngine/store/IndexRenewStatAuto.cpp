// The renew marker (see IndexRenewStatAuto.h). The words are shared with other
// processes that read them without a lock; they are stored whole with atomic
// word operations, so a reader never sees half a value.
#include "store/IndexRenewStatAuto.h"

#include <atomic>

#include "store/IndexStat.h"

namespace {

// Renews open in this process, on any thread.
std::atomic<qint32> g_nOpenRenews{0};

}  // namespace

CIndexRenewStatAuto::CIndexRenewStatAuto() {
    ++g_nOpenRenews;
    CIndexStat stat(IndexStatKindIndex);
    __atomic_store_n(&stat.Block()->nRenewState, IndexStatWorking, __ATOMIC_RELAXED);
}

CIndexRenewStatAuto::~CIndexRenewStatAuto() {
    if (--g_nOpenRenews != 0) {
        return;
    }
    CIndexStat stat(IndexStatKindIndex);
    IndexStatBlock* block = stat.Block();
    __atomic_add_fetch(&block->nRenewCount, 1, __ATOMIC_RELAXED);
    __atomic_store_n(&block->nRenewState, IndexStatDone, __ATOMIC_RELAXED);
}
