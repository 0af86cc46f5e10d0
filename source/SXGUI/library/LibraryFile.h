// Reading and writing the library file "library.xml" in the data root's private
// folder, and the protection of library passwords.
//
// Format (XML 1.0, UTF-8, written indented by tinyxml2):
//   <?xml version="1.0" encoding="utf-8"?>
//   <libraries title="All">
//     <library id="1714738059" title="Work" share="false" allowDownload="false"
//              password="" remote="false" ip="" port="0">
//       <comment>free text</comment>
//       <folder>/home/me/work</folder>     (one per folder; local libraries only)
//     </library>
//   </libraries>
// Readers take every child element of the root as a library whatever its name;
// a missing attribute reads as its default (0, empty, false) and so does one that
// does not convert; a remote library's folder children are ignored.
//
// The file is not locked: the library manager is its only writer. Any thread.
#pragma once

#include <QList>
#include <QString>

#include "library/LibraryInfo.h"

namespace tinyxml2 {
class XMLElement;
}

// "<private folder>/library.xml"; the folder is created when missing.
QString LibraryFilePath();

// Appends a "library" element for info as the root's last child and returns it.
// The password is written as it is (already protected).
tinyxml2::XMLElement* AppendLibraryElement(tinyxml2::XMLElement* root, const LibraryInfo& info);
// Overwrites every field of info from element (defaults for what is missing).
bool ReadLibraryElement(LibraryInfo& info, const tinyxml2::XMLElement* element);

// Replaces list with the libraries of the file at path, in document order;
// returns their number (0 when the file is missing or malformed, or has no root).
int ReadLibraryFile(const QString& path, QList<LibraryInfo>& list);
// Writes a new file at path holding the libraries; false when it cannot be saved.
bool WriteLibraryFile(const QString& path, const QList<LibraryInfo>& list);

// The protected form of a password under the library key.
QString ProtectLibraryPassword(const QString& password);
// The plain password of a protected form; empty when it is empty or not a
// protected form under the library key.
QString UnprotectLibraryPassword(const QString& protectedText);
