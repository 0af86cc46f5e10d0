// The index status bar's probes (see IndexStatProbe.h).
#include "window/IndexStatProbe.h"

#include "client/RpcClientSxService.h"
#include "front/LoaderSettings.h"
#include "store/IndexStat.h"
#include "system/SystemUtil.h"

namespace {

// The service is finished once its progress passes 99.
constexpr int kLastUnfinishedProgress = 99;

// A failed call counts as no answer at all: its zero is not a progress.
bool AskService(IndexStatReading& reading) {
    CRpcClientSxService client;
    if (!client.Connect()) {
        return false;
    }
    // LastStatus speaks of the latest call only, so it is read before the next request goes out;
    // otherwise a failed progress call would pass as an unfinished index at 0.
    reading.nProgress = client.GetProgress();
    if (client.LastStatus() != ERpcCallStatus::Ok) {
        return false;
    }
    // 99 is still unfinished, 100 is finished; only an unfinished index is asked for its remaining
    // bytes, so nRemain stays 0 once it is done.
    reading.bFinished = reading.nProgress > kLastUnfinishedProgress;
    if (!reading.bFinished) {
        reading.nRemain = client.GetDataSizeRemain();
    }
    return true;
}

}  // namespace

CIndexStatProbe::CIndexStatProbe(std::function<bool()> serviceRunning)
    : m_serviceRunning(std::move(serviceRunning)) {
    // The reading crosses threads in a queued signal, and Qt can only copy it into the event when
    // its type is registered.
    qRegisterMetaType<IndexStatReading>();
}

bool CIndexStatProbe::IsServiceRunning() const {
    return m_serviceRunning ? m_serviceRunning() : IsProcessRunning(IndexServiceProcessName());
}

void CIndexStatProbe::ReadBlockOrService(IndexStatReading& reading) {
    CIndexStat stat(IndexStatKindIndex);
    const IndexStatBlock* block = stat.Block();
    // The block is read only once the mapping is known to exist. Here nState, not the percentage,
    // decides whether the index is finished, and bConnected stays false.
    if (stat.IsMapped()) {
        reading.bShared = true;
        reading.nProgress = block->nPercent;
        reading.bFinished = block->nState == IndexStatDone;
        reading.nRemain = block->nRemain;
        reading.nRenewCount = block->nRenewCount;
        return;
    }
    reading.bConnected = AskService(reading);
}

void CIndexStatProbe::Poll() {
    // Exactly one msgPolled leaves here, also when the service is not running; the bar starts no
    // further poll while one is out.
    IndexStatReading reading;
    reading.bRunning = IsServiceRunning();
    if (reading.bRunning) {
        ReadBlockOrService(reading);
    }
    emit msgPolled(reading);
}

void CIndexStatProbe::FetchDetail() {
    if (!IsServiceRunning()) {
        emit msgDetail(false, 0, {});
        return;
    }
    CRpcClientSxService client;
    if (!client.Connect()) {
        emit msgDetail(false, 0, {});
        return;
    }
    const int progress = client.GetProgress();
    const bool answered = client.LastStatus() == ERpcCallStatus::Ok;
    // The status is checked after each of the two calls: a failed progress call skips the detail
    // call, and a failed detail call still turns ok to false.
    const QVariantMap detail = answered ? client.GetProgressDetail() : QVariantMap();
    emit msgDetail(answered && client.LastStatus() == ERpcCallStatus::Ok, progress, detail);
}
