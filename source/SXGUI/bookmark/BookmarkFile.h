// The bookmark file "bookmark.xml" in the data root's private folder: reading it
// into a tinyxml2 document, printing a document back, and the elements' fields.
//
// Format (XML 1.0, UTF-8; tinyxml2's indented printer: one element per line, four
// blanks per level, the texts of pos and path on their element's line):
//   <?xml version="1.0" encoding="utf-8"?>
//   <bookmarks title="Bookmarks">              the root group (first element, any name)
//       <group id="1714738059" title="Work">   groups nest without limit
//           <bookmark id="1714738070" title="report [alpha]">
//               <pos>1234</pos>                position in the preview, unsigned
//               <path>/home/me/report.txt</path>
//           </bookmark>
//       </group>
//   </bookmarks>
// Groups and bookmarks are mixed in one child sequence, in insertion order. Only
// children named exactly "group" and "bookmark" count; others are skipped. An id is
// the creation time in whole seconds (unsigned 32-bit); a missing id, pos or one
// that is no unsigned number reads as 0, a missing title or path as empty. New ids
// are made unique within the file (the next free second); files written elsewhere
// may repeat them.
//
// Stateless free functions; any thread, one document per thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// "<private folder>/bookmark.xml"; the folder is created when missing.
QString BookmarkFilePath();

// What reading the file found.
struct BookmarkRead {
    enum State {
        Loaded,    // the file's content is in the document
        Started,   // no usable file: the document holds a new empty list
        Unusable,  // a damaged file could not be moved aside: the document holds a
                   // new empty list that must not be written over it
    };
    State state = Loaded;
    QString brokenAside;  // where a damaged file was moved to, else empty
    QString error;        // why the damaged file could not be moved aside
};

// Reads the file at path into document. A missing file starts the empty list whose
// root is titled rootTitle. A file that cannot be read or does not parse (or holds
// no element) is moved aside first ("<path>.broken-<time>"), then starts the empty
// list. Writes nothing.
BookmarkRead ReadBookmarkFile(const QString& path, tinyxml2::XMLDocument& document,
                              const QString& rootTitle);

// The document as the file holds it (indented).
QByteArray BookmarkText(const tinyxml2::XMLDocument& document);

bool IsBookmarkGroup(const tinyxml2::XMLElement* element);
bool IsBookmark(const tinyxml2::XMLElement* element);
quint32 BookmarkElementId(const tinyxml2::XMLElement* element);
QString BookmarkElementTitle(const tinyxml2::XMLElement* element);
quint32 BookmarkPos(const tinyxml2::XMLElement* bookmark);
QString BookmarkPath(const tinyxml2::XMLElement* bookmark);
void SetBookmarkElementTitle(tinyxml2::XMLElement* element, const QString& title);

// Calls visit for every group and bookmark below root, in document order (a group
// before what it holds); stops early when visit returns false.
void VisitBookmarkElements(tinyxml2::XMLElement* root,
                           const std::function<bool(tinyxml2::XMLElement*)>& visit);

// The smallest id from "from" on that no group or bookmark of the document holds.
quint32 NextFreeBookmarkId(tinyxml2::XMLDocument& document, quint32 from);
// The current time in whole seconds since 1970, as ids are made.
quint32 BookmarkIdNow();

// Appends a group (id, title) or a bookmark (id, title, pos, path) as the last
// child of parent and returns it.
tinyxml2::XMLElement* AppendBookmarkGroup(tinyxml2::XMLElement* parent, quint32 id,
                                          const QString& title);
tinyxml2::XMLElement* AppendBookmark(tinyxml2::XMLElement* parent, quint32 id, const QString& title,
                                     quint32 pos, const QString& path);
