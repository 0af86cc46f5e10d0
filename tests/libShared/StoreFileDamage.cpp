// Damage to SQLite files for the tests; see StoreFileDamage.h.
#include "StoreFileDamage.h"

#include <gtest/gtest.h>

#include <QFile>

#include "TestEnvironment.h"
#include "settings/CppSQLite3DB.h"

namespace sxtest {

// Damages a closed database file by inverting single bytes, using SQLite itself only to find out
// where a table's root page lies.
void FlipFileByte(const QString& path, qint64 offset) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    char byte = 0;
    ASSERT_TRUE(file.getChar(&byte));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_TRUE(file.putChar(char(byte ^ 0xFF)));
}

qint64 DatabasePageSize(const QString& path) {
    const QByteArray header = ReadFile(path).left(18);
    if (header.size() < 18) {
        return 0;
    }
    // The size is stored high byte first at offset 16: bytes 0x10 0x00 give 4096.
    const int size = (uchar(header[16]) << 8) | uchar(header[17]);
    return size == 1 ? 65536 : size;  // 1 stands for 65536
}

void DamageTableRootPage(const QString& path, const QString& table) {
    int root = 0;
    {
        CppSQLite3DB db;
        db.Open(QFile::encodeName(path).constData(), true);
        root = db.Query("SELECT rootpage FROM sqlite_master WHERE name = ?", {table}).IntValue(0);
    }
    ASSERT_GT(root, 1);
    // Pages count from 1, so root page 3 with 4096-byte pages starts at offset 8192. Page 1 is
    // excluded above because it begins with the file header.
    FlipFileByte(path, (root - 1) * DatabasePageSize(path));
}

}  // namespace sxtest
