// The bookmark file's reading, printing and fields (see the header for the format).
#include "bookmark/BookmarkFile.h"

#include <tinyxml2.h>

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <cerrno>

#include "core/AppPath.h"
#include "system/PrivateFileSave.h"
#include "system/RegularFile.h"

namespace {

// Turns the bookmark XML into a caller's tinyxml2 document, falls back to a new empty list when
// that fails, and gives typed access to the elements. ReadBookmarkFile leaves a root element in
// the document whichever way it returns, and the walking and id code relies on that. No state is
// kept here: the document belongs to the caller, and element pointers are good only as long as it
// holds them. BookmarkText only produces the bytes; saving them is left to the caller.
constexpr char kBookmarkFileName[] = "bookmark.xml";
constexpr char kEmptyList[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><bookmarks/>";
constexpr char kGroup[] = "group";
constexpr char kBookmark[] = "bookmark";
// Far beyond any bookmark list a person keeps; a bigger file is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

QString TextOf(const char* text) {
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

// The comparison is exact and case-sensitive, so "Group" is no group. A null element gives false.
bool Named(const tinyxml2::XMLElement* element, const char* name) {
    return element != nullptr && qstrcmp(element->Name(), name) == 0;
}

// Parse first drops whatever a failed read left in the document. The title is set as an attribute,
// not pasted into the XML text, so that a title like "A & B" is escaped when printed.
void StartEmpty(tinyxml2::XMLDocument& document, const QString& rootTitle) {
    document.Parse(kEmptyList);
    document.RootElement()->SetAttribute("title", rootTitle.toUtf8().constData());
}

// Recurses into groups only, so pos and path are not visited, nor is anything below an element of
// another name. The next sibling is read after visit returns, so visit must not remove the element
// it is given. A false from any depth ends the whole walk.
bool VisitBelow(tinyxml2::XMLElement* parent,
                const std::function<bool(tinyxml2::XMLElement*)>& visit) {
    for (tinyxml2::XMLElement* child = parent->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (IsBookmark(child) && !visit(child)) {
            return false;
        }
        if (IsBookmarkGroup(child) && (!visit(child) || !VisitBelow(child, visit))) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString BookmarkFilePath() {
    return GetPrivatePath(QString::fromLatin1(kBookmarkFileName));
}

BookmarkRead ReadBookmarkFile(const QString& path, tinyxml2::XMLDocument& document,
                              const QString& rootTitle) {
    BookmarkRead read;
    QByteArray bytes;
    const bool readable = ReadRegularFile(path, bytes, kMaxFileBytes);
    // Taken at once, because the parsing and file calls below may overwrite errno.
    const int readError = errno;
    // A file holding only a comment parses without error but has no root element, so it is handled
    // like a damaged one.
    if (readable &&
        document.Parse(bytes.constData(), size_t(bytes.size())) == tinyxml2::XML_SUCCESS &&
        document.RootElement() != nullptr) {
        return read;
    }
    // A dangling link is no missing file: what it names is left alone.
    const bool missing = !readable && readError == ENOENT && !QFileInfo(path).isSymLink();
    StartEmpty(document, rootTitle);
    read.state = BookmarkRead::Started;
    if (missing) {
        return read;
    }
    read.brokenAside = MoveBrokenFileAside(path, QDateTime::currentDateTime(), &read.error);
    // An empty result means the damaged file is still in its place, and saving the new list would
    // overwrite it.
    if (read.brokenAside.isEmpty()) {
        read.state = BookmarkRead::Unusable;
    }
    return read;
}

QByteArray BookmarkText(const tinyxml2::XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating null, which is no part of the file's text.
    return QByteArray(printer.CStr(), printer.CStrSize() - 1);
}

bool IsBookmarkGroup(const tinyxml2::XMLElement* element) {
    return Named(element, kGroup);
}

bool IsBookmark(const tinyxml2::XMLElement* element) {
    return Named(element, kBookmark);
}

quint32 BookmarkElementId(const tinyxml2::XMLElement* element) {
    return element->UnsignedAttribute("id", 0);
}

QString BookmarkElementTitle(const tinyxml2::XMLElement* element) {
    return TextOf(element->Attribute("title"));
}

quint32 BookmarkPos(const tinyxml2::XMLElement* bookmark) {
    // Not tinyxml2's reading: it takes "-5" as a huge unsigned number.
    const tinyxml2::XMLElement* element = bookmark->FirstChildElement("pos");
    bool number = false;
    // The number flag stays false for a missing element, for text that is no number and for
    // overflow: "1234" gives 1234, "5000000000" gives 0.
    const quint32 pos = element == nullptr ? 0 : TextOf(element->GetText()).toUInt(&number);
    return number ? pos : 0;
}

QString BookmarkPath(const tinyxml2::XMLElement* bookmark) {
    const tinyxml2::XMLElement* element = bookmark->FirstChildElement("path");
    return element == nullptr ? QString() : TextOf(element->GetText());
}

void SetBookmarkElementTitle(tinyxml2::XMLElement* element, const QString& title) {
    element->SetAttribute("title", title.toUtf8().constData());
}

void VisitBookmarkElements(tinyxml2::XMLElement* root,
                           const std::function<bool(tinyxml2::XMLElement*)>& visit) {
    VisitBelow(root, visit);
}

// Collects the ids in use, then counts up from the wanted one. With 100, 101 and 103 taken, from =
// 100 gives 102, so groups made within the same second still get different ids. The document must
// have a root element.
quint32 NextFreeBookmarkId(tinyxml2::XMLDocument& document, quint32 from) {
    QSet<quint32> used;
    VisitBookmarkElements(document.RootElement(), [&used](tinyxml2::XMLElement* element) {
        used.insert(BookmarkElementId(element));
        return true;
    });
    quint32 id = from;
    while (used.contains(id)) {
        ++id;
    }
    return id;
}

quint32 BookmarkIdNow() {
    // Seconds since 1970 fit into 32 bits until the year 2106.
    return quint32(QDateTime::currentSecsSinceEpoch());
}

// The document owns the new element; the pointer returned is for use, not for deleting.
tinyxml2::XMLElement* AppendBookmarkGroup(tinyxml2::XMLElement* parent, quint32 id,
                                          const QString& title) {
    tinyxml2::XMLElement* group = parent->InsertNewChildElement(kGroup);
    group->SetAttribute("id", unsigned(id));
    SetBookmarkElementTitle(group, title);
    return group;
}

tinyxml2::XMLElement* AppendBookmark(tinyxml2::XMLElement* parent, quint32 id, const QString& title,
                                     quint32 pos, const QString& path) {
    tinyxml2::XMLElement* bookmark = parent->InsertNewChildElement(kBookmark);
    bookmark->SetAttribute("id", unsigned(id));
    SetBookmarkElementTitle(bookmark, title);
    bookmark->InsertNewChildElement("pos")->SetText(unsigned(pos));
    bookmark->InsertNewChildElement("path")->SetText(path.toUtf8().constData());
    return bookmark;
}
