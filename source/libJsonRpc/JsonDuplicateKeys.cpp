// Finds a key repeated within one JSON object (see JsonDuplicateKeys.h).
#include "JsonDuplicateKeys.h"

#include <QSet>
#include <QString>
#include <vector>

#include "core/HexDigit.h"

namespace {

struct OpenContainer {
    bool isObject = false;
    bool expectKey = false;  // in an object: the next string is a key
    QSet<QString> keys;
};

// Appends one code point the way Qt's parser stores it.
void AppendCodePoint(uint ch, QString* text) {
    if (QChar::requiresSurrogates(ch)) {
        text->append(QChar(QChar::highSurrogate(ch)));
        text->append(QChar(QChar::lowSurrogate(ch)));
    } else {
        text->append(QChar(static_cast<ushort>(ch)));
    }
}

// Reads the escape at data[*pos] (the byte after the backslash) into *ch as Qt
// does: an unknown escape stands for its byte, taken as a (possibly signed) char.
// False when a "\u" lacks its four hex digits: Qt refuses that document.
bool ReadEscape(const char* data, int size, int* pos, uint* ch) {
    const char escaped = data[(*pos)++];
    switch (escaped) {
        case 'b':
            *ch = 0x8;
            return true;
        case 'f':
            *ch = 0xc;
            return true;
        case 'n':
            *ch = 0xa;
            return true;
        case 'r':
            *ch = 0xd;
            return true;
        case 't':
            *ch = 0x9;
            return true;
        case 'u':
            break;
        default:
            *ch = static_cast<uint>(static_cast<int>(escaped));
            return true;
    }
    if (*pos > size - 4) {
        return false;
    }
    *ch = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(data[(*pos)++]);
        if (digit < 0) {
            return false;
        }
        *ch = (*ch << 4) | static_cast<uint>(digit);
    }
    return true;
}

// Reads the string whose opening quote is at data[pos]; returns the index after its
// closing quote, or -1 when it does not end properly. Unescapes it into *text when
// text is given.
int ReadString(const char* data, int size, int pos, QString* text) {
    int run = ++pos;  // start of the bytes not yet copied into *text
    while (pos < size) {
        const char c = data[pos];
        if (c == '"') {
            if (text != nullptr) {
                text->append(QString::fromUtf8(data + run, pos - run));
            }
            return pos + 1;
        }
        if (c != '\\') {
            ++pos;
            continue;
        }
        if (text != nullptr) {
            text->append(QString::fromUtf8(data + run, pos - run));
        }
        if (++pos >= size) {
            return -1;
        }
        uint ch = 0;
        if (!ReadEscape(data, size, &pos, &ch)) {
            return -1;
        }
        if (text != nullptr) {
            AppendCodePoint(ch, text);
        }
        run = pos;
    }
    return -1;
}

// Takes the string at data[pos]: a key of the innermost object when one is due
// there, else a value. Returns the index after it, or -1 when it does not end.
int TakeString(const char* data, int size, int pos, std::vector<OpenContainer>& open,
               bool* repeated) {
    OpenContainer* top = open.empty() ? nullptr : &open.back();
    if (top == nullptr || !top->isObject || !top->expectKey) {
        return ReadString(data, size, pos, nullptr);
    }
    QString key;
    const int next = ReadString(data, size, pos, &key);
    top->expectKey = false;
    if (next >= 0 && top->keys.contains(key)) {
        *repeated = true;
    }
    top->keys.insert(key);
    return next;
}

}  // namespace

JsonKeyCheck CheckJsonKeys(const QByteArray& json) {
    const char* data = json.constData();
    const int size = json.size();
    std::vector<OpenContainer> open;
    bool repeated = false;
    int pos = 0;
    while (pos < size && !repeated) {
        const char c = data[pos];
        if (c == '"') {
            pos = TakeString(data, size, pos, open, &repeated);
            if (pos < 0) {
                break;  // an unterminated string: Qt refuses the document
            }
            continue;
        }
        if (c == '{' || c == '[') {
            if (static_cast<int>(open.size()) == kMaxJsonNesting) {
                return JsonKeyCheck::TooDeep;
            }
            open.emplace_back();
            open.back().isObject = c == '{';
            open.back().expectKey = c == '{';
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        } else if (c == ',' && !open.empty() && open.back().isObject) {
            open.back().expectKey = true;
        }
        ++pos;
    }
    return repeated ? JsonKeyCheck::RepeatedKey : JsonKeyCheck::Unique;
}
