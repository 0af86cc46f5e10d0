// One reading of the ";"-separated filter lists (folders, names, extensions) that the
// search program passes around, where "*" or "*.*" selects everything. Pure functions,
// any thread.
#pragma once

#include <QString>
#include <QStringList>

// True when s is exactly "*" or exactly "*.*" (no surrounding spaces).
bool IsMatchAllPattern(const QString& s);

// Trims every element in place; with removeEmpty, elements that are empty once
// trimmed are removed. The order of the others is kept.
void TrimStringList(QStringList& list, bool removeEmpty);
