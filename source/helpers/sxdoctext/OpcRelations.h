// Relationships of an Open XML package: which part a part points at, read from
// the part's "_rels/<name>.rels" member. Format of a .rels member:
//   <Relationships><Relationship Id="rId1" Type="http://.../officeDocument"
//                  Target="word/document.xml" [TargetMode="External"]/>...
// Targets are relative to the source part's folder (or absolute from the package
// root when they start with "/"); they come back as member names. Pure functions.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ZipPackage.h"

struct OpcRelation {
    std::string id;
    std::string type;    // the type URI
    std::string target;  // a member name; empty for external targets
};

// The relationships of sourcePart ("" for the package itself), in file order.
std::vector<OpcRelation> ReadRelations(const CZipPackage& zip, const std::string& sourcePart);

// A member name from a target relative to sourcePart; "" when it climbs out.
std::string ResolvePartName(const std::string& sourcePart, const std::string& target);

// True when the relationship's type URI ends with "/" + typeName.
bool IsOfType(const OpcRelation& relation, const std::string& typeName);
// The target of the first relationship whose type ends with "/" + typeName.
std::string FindTarget(const std::vector<OpcRelation>& relations, const std::string& typeName);
// The relationship id an element refers by (its prefixed "id" attribute, such as
// r:id; an unprefixed "id" is the element's own number), or "".
const char* RelationshipIdOf(const pugi::xml_node& node);
// The relationship with that id, or nullptr.
const OpcRelation* FindById(const std::vector<OpcRelation>& relations, const std::string& id);

// The package's main part (the officeDocument relationship), else fallback.
std::string MainPartName(const CZipPackage& zip, const std::string& fallback);
