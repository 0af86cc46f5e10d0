// See MmReader.h.
#include "MmReader.h"

#include <pugixml.hpp>

#include "FormatText.h"

namespace {

// Appends the TEXT attribute of every selected node; returns how many were selected.
size_t AppendNodeTexts(QString& text, const pugi::xml_document& document) {
    try {
        const pugi::xpath_node_set nodes =
            document.select_nodes("//node[attribute::*[contains(local-name(), 'TEXT')]]");
        for (const pugi::xpath_node& hit : nodes) {
            AppendLine(text, QString::fromUtf8(hit.node().attribute("TEXT").value()));
        }
        return nodes.size();
    } catch (const pugi::xpath_exception&) {
        return 0;
    }
}

}  // namespace

void extractMm(QString& text, const QString& path, qint64 /*limit*/) {
    const QByteArray bytes = ReadTextUpToNul(path).toUtf8();
    pugi::xml_document document;
    LoadXml(document, bytes, true);
    if (AppendNodeTexts(text, document) > 0) {
        return;
    }
    // Maps whose nodes keep their text in p elements (rich-text nodes).
    pugi::xml_document again;
    LoadXml(again, bytes, true);
    AppendQueryTexts(text, again, "//*/p");
}
