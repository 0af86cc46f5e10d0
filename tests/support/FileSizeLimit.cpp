// The file-size limit of a test (see the header).
#include "FileSizeLimit.h"

namespace sxtest {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) {
        return;
    }
    m_previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (m_bSet) {
        setrlimit(RLIMIT_FSIZE, &m_saved);
    }
    signal(SIGXFSZ, m_previous);
}

}  // namespace sxtest
