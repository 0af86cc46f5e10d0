// GoogleTest printers for Qt values, so failed comparisons show text instead of bytes.
// Found by argument-dependent lookup (QString lives in the global namespace).
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
