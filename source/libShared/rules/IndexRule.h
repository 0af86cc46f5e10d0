// One file type's index rule: under which folders files of that type are indexed,
// with its defaults and its stored text form. A plain value; not thread-safe (each
// thread works on its own copy; the rule manager shares rules read-only).
//
// Listed paths cover a path when they equal it or are one of its ancestors on a
// whole path component, compared without regard to case ("/tmp" covers "/TMP/x",
// not "/tmpfiles"); a listed path's trailing separator does not matter.
//
// Stored form: the XML archive text of IndexRuleXml.h, in the "rule" column of
// the file-type table.
#pragma once

#include <QString>
#include <QStringList>

// The values of a rule's type; any other value indexes nothing and is not limited.
enum IndexRuleType {
    IndexRuleAll = 0,      // every path; the listed paths are not consulted
    IndexRuleInclude = 1,  // only paths covered by a listed path
    IndexRuleExclude = 2,  // every path except those covered by a listed path
    IndexRuleNone = 3,     // no path
};

// The path list is kept normalised at all times: no exact duplicates, sorted by
// code unit (case-sensitive: "/B" before "/a", "/boot" before "/boot/efi").
class CIndexRule {
public:
    CIndexRule() = default;
    CIndexRule(const CIndexRule& other) = default;
    CIndexRule& operator=(const CIndexRule& other) = default;

    // Copies type and paths of other.
    void Assign(const CIndexRule& other) { *this = other; }

    // Whether a file at path is indexed under this rule.
    bool Matches(const QString& path) const;

    // Clears the paths and sets the type with its default paths.
    void SetDefault(const int& type);

    // The stored text of the rule.
    QString ToXml() const;
    // Reads a stored text; false (rule unchanged) when it cannot be read.
    bool FromXml(const QString& text);

    int GetType() const { return m_ruleType; }
    const QStringList& GetPaths() const { return m_qslPaths; }

    // Sets the type and the paths, trimmed, empty ones dropped.
    void Set(const int& type, const QStringList& paths);

    // Widens the rule so that it covers folder (types 1 and 2 only).
    void IncludeFolder(const QString& folder);

private:
    void Normalise();

    int m_ruleType = IndexRuleAll;
    QStringList m_qslPaths;
};
