// Another program's view of the settings store file in the test's data root: each
// call opens a connection of its own, so the tests see what reached the file, and
// StoreWriteLock holds the write lock as a program in the middle of a write (others
// may read; their writes wait and then fail as busy). Test threads only.
#pragma once

#include <QString>
#include <QVariantList>

#include "settings/CppSQLite3DB.h"

namespace sxtest {

QString StorePath();
void Exec(const QString& sql, const QVariantList& values = {});
int Count(const QString& sql, const QVariantList& values = {});
// The stored value of a setting, "<missing>" when it has no row.
QString FileValue(const QString& name);

class StoreWriteLock {
public:
    StoreWriteLock();
    ~StoreWriteLock();

private:
    CppSQLite3DB m_db;
};

}  // namespace sxtest
