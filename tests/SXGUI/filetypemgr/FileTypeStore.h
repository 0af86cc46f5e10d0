// The settings store of the file-type tests, in the test's data root: its file
// types and discovered extensions set to exactly what a test needs (written to
// the file as another program would, then reloaded), the test language pack as
// the language, and a short busy wait so that a locked store fails quickly.
// Test thread only.
#pragma once

#include <QList>
#include <QString>

#include "settings/CppSQLite3DB.h"

namespace sxtest {

struct StoredType {
    QString ext;
    int state = 1;
    int total = 0;
    QString rule;  // stored text; empty: the default rule "all except system folders"
};

// Language pack, busy wait and store; true when all are ready.
bool SetUpFileTypeStore();
// Replaces the file-type table's rows and the discovered extensions (ext, parsable).
void StoreFileTypes(const QList<StoredType>& types,
                    const QList<QPair<QString, bool>>& discovered = {});
// The stored text of a rule of type with paths.
QString RuleText(int type, const QStringList& paths);
// A row of the file-type table as the file holds it now: state and rule text.
struct FileRow {
    bool exists = false;
    int state = 0;
    QString rule;
};
FileRow ReadFileRow(const QString& ext);

// Bytes no reader takes as text.
QByteArray Binary(int size);

// Holds the store's write lock as another program in the middle of a write.
class StoreLock {
public:
    StoreLock();
    ~StoreLock();

private:
    CppSQLite3DB m_db;
};

}  // namespace sxtest
