// Progress scope guard: announces an amount of work to the progress tally when it
// is made (unless the amount was announced already) and reports the same amount
// done when it ends, whatever became of the work. Any thread.
#pragma once

#include <QtGlobal>

class CAutoProgressDo {
public:
    // stage: an IndexProgressStage.
    CAutoProgressDo(int stage, qint64 count, bool totalAlreadyAnnounced);
    ~CAutoProgressDo();
    CAutoProgressDo(const CAutoProgressDo&) = delete;
    CAutoProgressDo& operator=(const CAutoProgressDo&) = delete;

private:
    int m_nStage;
    qint64 m_nCount;
};
