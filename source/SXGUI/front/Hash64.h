// The 64-bit hash of library passwords: XXH3-64 with seed 0 and the default secret
// over the text's UTF-8 bytes; the empty text gives 0 (not XXH3's value for empty
// input), so that "no password" has one fixed hash. Any thread.
#pragma once

#include <QString>
#include <QtGlobal>

quint64 Hash64(const QString& text);
