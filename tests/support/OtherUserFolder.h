// A fresh folder below the system's temporary folder that another user may pass
// through (0711) but not list: where a test puts a socket that a child running as
// another user must reach. The test's own data root may lie below folders other
// users cannot enter (a 0700 home folder). Removed with its content when this
// object goes.
#pragma once

#include <QString>

namespace sxtest {

class COtherUserFolder {
public:
    COtherUserFolder();
    ~COtherUserFolder();
    COtherUserFolder(const COtherUserFolder&) = delete;
    COtherUserFolder& operator=(const COtherUserFolder&) = delete;

    // Empty when the folder could not be made.
    QString Path() const { return m_path; }

private:
    QString m_path;
};

}  // namespace sxtest
