// Makes and removes a folder other users can pass through; see the header.
#include "OtherUserFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace sxtest {

COtherUserFolder::COtherUserFolder() {
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/sxtest-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    if (::chmod(pattern.constData(), 0711) != 0) {
        ::rmdir(pattern.constData());
        return;
    }
    m_path = QFile::decodeName(pattern);
}

COtherUserFolder::~COtherUserFolder() {
    if (!m_path.isEmpty()) {
        QDir(m_path).removeRecursively();
    }
}

}  // namespace sxtest
