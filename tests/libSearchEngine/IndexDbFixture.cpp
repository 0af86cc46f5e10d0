// Index test helpers; see the header.
#include "IndexDbFixture.h"

#include <sys/stat.h>

#include "TestEnvironment.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexKey.h"

namespace sxtest {

QString NewIndexFile(const QString& folder, const QString& name) {
    return MakeTempDir(folder) + QLatin1Char('/') + name + QStringLiteral(".sxi");
}

QByteArray OtherIndexKey() {
    // Flips the same bits in each byte, so the result has the key's length but differs from it at
    // every position.
    QByteArray key = GetIndexKey();
    for (char& byte : key) {
        byte = static_cast<char>(byte ^ 0x5a);
    }
    return key;
}

QStringList QueryRows(CIdxSQLite3DB& db, const char* sql) {
    QStringList rows;
    // Query stands on the first row already, so the row is read before Step; an empty result skips
    // the loop.
    for (CIdxSQLite3Query query = db.Query(sql); !query.IsDone(); query.Step()) {
        QStringList columns;
        for (int column = 0; column < query.ColumnCount(); ++column) {
            // NULL is tested before the text is read, which keeps it apart from an empty string.
            columns << (query.IsNull(column) ? QStringLiteral("<null>")
                                             : QString::fromUtf8(query.TextValue(column)));
        }
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

QString QueryValue(CIdxSQLite3DB& db, const char* sql) {
    CIdxSQLite3Query query = db.Query(sql);
    return query.IsDone() ? QString() : QString::fromUtf8(query.TextValue(0));
}

bool FileContains(const QString& path, const QByteArray& text) {
    return ReadFile(path).contains(text);
}

int FileMode(const QString& path) {
    struct stat info {};
    // lstat looks at a link itself, so a dangling link counts as an existing file.
    if (lstat(path.toLocal8Bit().constData(), &info) != 0) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 07777);
}

}  // namespace sxtest
