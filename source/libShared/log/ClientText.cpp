// Client text made safe for a log line (see ClientText.h).
#include "log/ClientText.h"

namespace {

// The width in digits is a minimum, so callers pass values that fit it; only the number is
// upper-cased, giving "\x1B".
void AppendHex(QString& out, const char* prefix, uint value, int digits) {
    out += QLatin1String(prefix);
    out += QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

bool PrintsNothing(uint codePoint) {
    switch (QChar::category(codePoint)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

// Appends the code point that starts at text[i]; returns the UTF-16 units it took.
int AppendEscaped(QString& out, const QString& text, int i) {
    const QChar c = text.at(i);
    // An unpaired surrogate keeps its own value as code point, so PrintsNothing catches it below.
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    const uint codePoint = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
    const int units = pair ? 2 : 1;
    // Doubling keeps a client's literal "\x0A" distinct from an escaped line feed.
    if (c == QLatin1Char('\\')) {
        out += QLatin1String("\\\\");
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
        AppendHex(out, "\\x", codePoint, 2);
    } else if (PrintsNothing(codePoint)) {
        for (int k = 0; k < units; ++k) {
            AppendHex(out, "\\u", text.at(i + k).unicode(), 4);
        }
    } else {
        out += text.midRef(i, units);
    }
    return units;
}

}  // namespace

QString ClientTextForLog(const QString& text) {
    QString out;
    int i = 0;
    // The limit counts UTF-16 units read, not written: 200 escaped units can fill 1200 characters,
    // and a pair starting at index 199 is taken whole, leaving i at 201.
    while (i < text.size() && i < kMaxClientTextChars) {
        i += AppendEscaped(out, text, i);
    }
    if (i < text.size()) {
        out += QStringLiteral("\u2026 (%1 characters)").arg(text.size());
    }
    return out;
}
