// The test language pack: language files whose every text is its own id in
// brackets ("1171=⟦1171⟧"), so a test can tell which text a label or message box
// shows. Files: en.ini ("English", every id 1000-1599), he.ini ("עברית", right to
// left, every id), de.ini ("Deutsch", ids 1000-1099 only: the rest falls back to
// English) and de_dup.ini (a second file named "Deutsch").
#pragma once

#include <QString>

namespace sxtest {

// The text the pack gives an id: "⟦1171⟧".
QString PackText(int id);

// Writes the pack into folder (created when missing); false when a file cannot
// be written.
bool WriteTestLanguagePack(const QString& folder);

}  // namespace sxtest
