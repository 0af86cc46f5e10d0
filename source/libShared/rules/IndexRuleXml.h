// The stored text of an index rule: a Boost.Serialization XML archive text of
// archive version 19, written and read here byte for byte (the installed Boost
// writes an older archive version and refuses 19). Pure functions, any thread.
//
// The default rule of type 2 is stored as these lines, each ended by "\n" and
// indented with the tabs shown:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <!DOCTYPE boost_serialization>
//   <boost_serialization signature="serialization::archive" version="19">
//   <dataObj class_id="0" tracking_level="0" version="0">
//   \t<m_ruleType>2</m_ruleType>
//   \t<m_qslPaths class_id="1" tracking_level="0" version="0">
//   \t\t<stdList class_id="2" tracking_level="0" version="0">
//   \t\t\t<count>8</count>
//   \t\t\t<item_version>0</item_version>
//   \t\t\t<item class_id="3" tracking_level="0" version="0">
//   \t\t\t\t<stdString>/boot</stdString>
//   \t\t\t</item>
//   \t\t\t<item>
//   \t\t\t\t<stdString>/boot/efi</stdString>
//   \t\t\t</item>
//   ... one <item> block each for /dev, /recovery, /run, /sys, /tmp, /usr/tmp
//   \t\t</stdList>
//   \t</m_qslPaths>
//   </dataObj>
//   </boost_serialization>
// Only the first object of each kind carries class_id, tracking_level and version;
// an empty list has count 0 and no items (so no class_id 3). Path texts are UTF-8
// with &, <, >, " and ' written as &amp; &lt; &gt; &quot; &apos;.
//
// The reader wants the XML declaration, the boost_serialization doctype and the
// archive element with signature "serialization::archive" and a version of at
// most 19, then the elements above by name and in order. It ignores whitespace
// between elements, the attributes of the objects, a missing "item_version" and
// whatever follows the end of "dataObj" (so a text without the closing
// archive tag is read too); it decodes the five entities and &#N; / &#xN;.
#pragma once

#include <QString>
#include <QStringList>

// The stored text of a rule with this type and these paths, in their order.
QString WriteIndexRuleXml(int type, const QStringList& paths);

// Reads a stored text; false (outputs untouched) when it cannot be read.
bool ReadIndexRuleXml(const QString& text, int& type, QStringList& paths);
