// Damage done to a real SQLite file on disk, as a faulty disk or a stray write
// would: one flipped byte, or a table whose root page no longer reads. Used by
// the settings store's damage tests and the service's. Test threads only.
#pragma once

#include <QString>

namespace sxtest {

// Inverts the bits of the byte at offset (a test failure when it cannot).
void FlipFileByte(const QString& path, qint64 offset);
// The page size the database header declares.
qint64 DatabasePageSize(const QString& path);
// Flips the page-type byte of table's root page: every read of the table then
// fails as corrupt, while the rest of the file stays readable.
void DamageTableRootPage(const QString& path, const QString& table);

}  // namespace sxtest
