// The last good copy of the file-type table (the file types, their states, totals
// and index rules), kept beside the settings store and replaced after each
// successful write of the rules, so that a damaged store can be re-created with
// the user's rules. Stateless; any thread (writers run under the settings lock).
//
// Format of "<store file>.rules" (mode 0600, replaced whole: a temporary file
// beside it is written, synced and renamed over it):
//   line 1: "SXRULES 1 " followed by the SHA-256 of the rest of the file in
//           lower-case hexadecimal, then "\n"
//   rest:   a compact JSON array, one object per file type in table order:
//           {"ext":".pdf","stat":1,"total":0,"rule":"<the rule's stored XML text>"}
// It holds no secret (the store keeps its protected values in the settings
// table, which is not copied), so it is kept as plain text like the store.
#pragma once

#include <QList>
#include <QString>

#include "settings/FileTypeTable.h"

class CRulesCopy {
public:
    // The copy's path for a store file.
    static QString PathFor(const QString& store);
    // Replaces the copy of store with rows; false (logged) when it cannot be written.
    static bool Write(const QString& store, const QList<SFileTypeRow>& rows);
    // Reads the copy of store into rows; false (rows empty) when it is missing,
    // damaged (checksum, layout) or holds no file type.
    static bool Read(const QString& store, QList<SFileTypeRow>& rows);
};
