// Makes a zip lie about its members for the tests of hostile archives: rewrites
// the unpacked size that a member's local and central headers list, leaving its
// data as it is.
#pragma once

#include <QByteArray>
#include <QString>

namespace sxtest {

// Sets the listed unpacked size of the member named member (every member when
// member is empty) in zip; returns how many headers were patched.
int PatchZipUnpackedSize(QByteArray& zip, quint32 size, const QString& member = QString());

}  // namespace sxtest
