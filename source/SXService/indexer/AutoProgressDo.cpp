// Progress scope guard over the process-wide progress tally. Any thread.
#include "indexer/AutoProgressDo.h"

#include "indexer/IndexProgress.h"

CAutoProgressDo::CAutoProgressDo(int stage, qint64 count, bool totalAlreadyAnnounced)
    : m_nStage(stage), m_nCount(count) {
    if (!totalAlreadyAnnounced) {
        CIndexProgress::Instance()->AddTotal(m_nStage, m_nCount);
    }
}

CAutoProgressDo::~CAutoProgressDo() {
    CIndexProgress::Instance()->AddDone(m_nStage, m_nCount);
}
