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
// The file is written whole through a temporary file that is renamed over it, mode
// 0600 in the 0700 private folder, so a reader never sees half a file. A file that
// does not parse is moved aside as "library.xml.broken-<yyyyMMdd-hhmmss>" before an
// empty list takes its place. The library manager is the only writer. Any thread.
#pragma once

#include <QList>
#include <QString>

#include "library/LibraryInfo.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// What loading the library document found.
struct LibraryLoadResult {
    enum State {
        Loaded,   // the file parsed
        Created,  // there was no file: an empty list was written
        Damaged,  // the file did not parse: kept as keptAs, an empty list was written
    };
    State state = Loaded;
    QString keptAs;  // Damaged: where the damaged file now lies (empty if it could not move)
    // Created or Damaged: why the empty list could not be written; empty when it was.
    QString writeError;
};

// "<private folder>/library.xml"; the folder is created when missing.
QString LibraryFilePath();

// Appends a "library" element for info as the root's last child and returns it.
// The password is written as it is (already protected).
tinyxml2::XMLElement* AppendLibraryElement(tinyxml2::XMLElement* root, const LibraryInfo& info);
// Overwrites every field of info from element (defaults for what is missing).
bool ReadLibraryElement(LibraryInfo& info, const tinyxml2::XMLElement* element);

// Loads the file at path into document (entities processed, whitespace kept);
// when it is missing or does not parse, the document becomes the empty list (root
// "libraries" titled "All"), written at once after a damaged file was moved aside.
LibraryLoadResult LoadLibraryDocument(tinyxml2::XMLDocument& document, const QString& path);
// Writes document (indented) to path through a temporary file renamed over it,
// mode 0600; false with the reason in error when it could not be written.
bool SaveLibraryDocument(const tinyxml2::XMLDocument& document, const QString& path,
                         QString* error = nullptr);
// The smallest id from candidate up that no child element of root carries, so
// libraries made within one second still differ (0 when none is left).
uint NextFreeLibraryId(const tinyxml2::XMLElement* root, uint candidate);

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
