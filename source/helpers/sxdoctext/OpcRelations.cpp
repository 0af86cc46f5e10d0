// Open XML relationships (see OpcRelations.h).
#include "OpcRelations.h"

#include <algorithm>
#include <cstring>

#include "XmlText.h"

namespace {

// Turns a part's relationship list into records whose targets are plain member names, and answers
// lookups over that list by type or id. ReadRelations derives the .rels name, parses the XML and
// resolves targets against the source part, so a target can go straight back to the package. The
// lookups search only the vector they are given, and nothing is cached. Failure shows as an empty
// vector, an empty string or a null pointer.
std::string RelationsMember(const std::string& sourcePart) {
    const size_t slash = sourcePart.rfind('/');
    if (slash == std::string::npos) {
        // The package itself, named "", gives "_rels/.rels".
        return "_rels/" + sourcePart + ".rels";
    }
    return sourcePart.substr(0, slash + 1) + "_rels/" + sourcePart.substr(slash + 1) + ".rels";
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::vector<OpcRelation> ReadRelations(const CZipPackage& zip, const std::string& sourcePart) {
    std::vector<OpcRelation> relations;
    std::string bytes;
    pugi::xml_document document;
    if (!zip.Read(RelationsMember(sourcePart), bytes) || !ParseXml(bytes, document)) {
        return relations;
    }
    for (pugi::xml_node node : document.document_element().children()) {
        if (LocalName(node) != "Relationship") {
            continue;
        }
        OpcRelation relation;
        relation.id = node.attribute("Id").value();
        relation.type = node.attribute("Type").value();
        // An external relationship is still stored, with an empty target, so FindById sees it
        // while FindTarget passes over it.
        if (std::strcmp(node.attribute("TargetMode").value(), "External") != 0) {
            relation.target = ResolvePartName(sourcePart, node.attribute("Target").value());
        }
        relations.push_back(std::move(relation));
    }
    return relations;
}

std::string ResolvePartName(const std::string& sourcePart, const std::string& target) {
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        const size_t slash = sourcePart.rfind('/');
        path =
            (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // From "ppt/slides/slide1.xml", the target "../media/a.xml" first becomes
    // "ppt/slides/../media/a.xml"; ".." then pops "slides", which leaves "ppt/media/a.xml". Empty
    // and "." segments vanish.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                return std::string();
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string name;
    for (const std::string& part : parts) {
        name += (name.empty() ? "" : "/") + part;
    }
    return name;
}

bool IsOfType(const OpcRelation& relation, const std::string& typeName) {
    // The slash makes the whole last segment match, so a longer name that merely ends with
    // typeName is not taken.
    return EndsWith(relation.type, "/" + typeName);
}

std::string FindTarget(const std::vector<OpcRelation>& relations, const std::string& typeName) {
    for (const OpcRelation& relation : relations) {
        if (IsOfType(relation, typeName) && !relation.target.empty()) {
            return relation.target;
        }
    }
    return std::string();
}

const char* RelationshipIdOf(const pugi::xml_node& node) {
    for (pugi::xml_attribute attribute : node.attributes()) {
        const char* colon = std::strrchr(attribute.name(), ':');
        if (colon != nullptr && std::strcmp(colon + 1, "id") == 0) {
            // The pointer belongs to the XML document and dies with it.
            return attribute.value();
        }
    }
    return "";
}

const OpcRelation* FindById(const std::vector<OpcRelation>& relations, const std::string& id) {
    for (const OpcRelation& relation : relations) {
        if (relation.id == id) {
            // Points into the caller's vector, so it holds only while that vector is neither
            // changed nor destroyed.
            return &relation;
        }
    }
    return nullptr;
}

std::string MainPartName(const CZipPackage& zip, const std::string& fallback) {
    const std::string target = FindTarget(ReadRelations(zip, std::string()), "officeDocument");
    // A target that names no member counts as missing; the fallback itself is returned unchecked.
    return !target.empty() && zip.Has(target) ? target : fallback;
}
