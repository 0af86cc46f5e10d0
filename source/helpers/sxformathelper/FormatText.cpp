// Text-gathering helpers of sxformathelper (see FormatText.h).
#include "FormatText.h"

#include <cstdio>

#include "system/RegularFile.h"

void AppendLine(QString& text, const QString& value) {
    text += value;
    text += QLatin1Char('\n');
}

QByteArray UpToNul(const QByteArray& bytes) {
    const int nul = bytes.indexOf('\0');
    // A NUL at index 0 gives empty bytes; -1 means there is none, and the array is returned whole.
    return nul < 0 ? bytes : bytes.left(nul);
}

bool ReadFileBytes(const QString& path, QByteArray& bytes, qint64 maxBytes) {
    return ReadRegularFile(path, bytes, maxBytes);
}

QString ReadTextUpToNul(const QString& path) {
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes)) {
        // A file that cannot be read and an empty one look the same to the caller.
        return QString();
    }
    return QString::fromUtf8(UpToNul(bytes));
}

bool LoadXml(pugi::xml_document& document, const QByteArray& bytes, bool autoEncoding) {
    // The parser works on its own copy, so bytes may be released while document is in use. Nodes
    // built before a parse error stay in the tree, which lets callers query it after a false
    // result.
    const pugi::xml_parse_result result =
        document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                             autoEncoding ? pugi::encoding_auto : pugi::encoding_utf8);
    return bool(result);
}

QString NodeText(const pugi::xml_node& node) {
    // Character data has no children, so child_value would be empty for it.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        return QString::fromUtf8(node.value());
    }
    return QString::fromUtf8(node.child_value());
}

void AppendQueryTexts(QString& text, const pugi::xml_node& node, const char* xpath) {
    try {
        const pugi::xpath_node_set selected = node.select_nodes(xpath);
        for (const pugi::xpath_node& hit : selected) {
            // A hit is either an attribute or a node. For an attribute node() is null, so the
            // attribute has to be tested first.
            AppendLine(text, hit.attribute() ? QString::fromUtf8(hit.attribute().value())
                                             : NodeText(hit.node()));
        }
    } catch (const pugi::xpath_exception&) {
        // The readers keep what a part gave before its query failed.
    }
}

bool FitsWholeParse(const QString& what, qint64 size) {
    // The limit itself still passes: 33554432 bytes are parsed, one more is not.
    if (size <= kMaxParsedBytes) {
        return true;
    }
    std::fprintf(stderr,
                 "sxformathelper: %s holds %lld bytes, more than %lld parsed whole: skipped\n",
                 what.toUtf8().constData(), static_cast<long long>(size),
                 static_cast<long long>(kMaxParsedBytes));
    return false;
}
