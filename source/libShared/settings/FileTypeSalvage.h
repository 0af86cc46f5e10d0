// Keeping the file types and index rules of a settings store that is re-created:
// the rows that can still be read from the damaged file (a forward and a backward
// scan of the file-type table, so a damaged page in the middle costs only its own
// rows), completed by the store's last good copy (CRulesCopy). A row whose rule
// text no longer reads takes the copy's row; without one it is dropped, so that no
// damaged rule turns into "index every path". Runs on the thread that re-creates
// the store, before the damaged file is moved aside.
#pragma once

#include <QList>
#include <QString>

#include "settings/FileTypeTable.h"

struct SSalvagedTypes {
    QList<SFileTypeRow> rows;  // the damaged table's rows in its order, then the copy's
    int fromStore = 0;
    int fromCopy = 0;
    bool hadCopy = false;  // a copy file was there, readable or not
};

// The file types of store: from the file itself when readStore is true (it is
// damaged but present), and from its copy.
SSalvagedTypes SalvageFileTypes(const QString& store, bool readStore);
