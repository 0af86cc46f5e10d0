// Replaying a dialog's bookmark edits on a fresh copy of the file (see the header).
#include "bookmark/BookmarkEdits.h"

#include <tinyxml2.h>

#include "bookmark/BookmarkFile.h"

// Turns each edit into a reference that can be looked up in another copy of the document, and
// replays the edits there. RefOf counts the earlier elements of the same kind and id as the rank,
// so the second of two groups with id 7 gets rank 1. Find counts that rank down again, which works
// only while both walk the elements in the same order. During a replay ApplyAdd notes changed ids
// in a map that Find consults.
CBookmarkEdits::Ref CBookmarkEdits::RefOf(tinyxml2::XMLDocument& document,
                                          tinyxml2::XMLElement* element) {
    Ref ref;
    if (element == document.RootElement()) {
        return ref;
    }
    ref.root = false;
    ref.group = IsBookmarkGroup(element);
    ref.id = BookmarkElementId(element);
    VisitBookmarkElements(document.RootElement(), [&](tinyxml2::XMLElement* each) {
        if (each == element) {
            return false;
        }
        if (IsBookmarkGroup(each) == ref.group && BookmarkElementId(each) == ref.id) {
            ++ref.rank;
        }
        return true;
    });
    return ref;
}

// An id missing from moved stands for itself. The rank drops only on a match of kind and id,
// because it is tested last: rank 1 passes over the first match and takes the second. With too few
// matches the result is null.
tinyxml2::XMLElement* CBookmarkEdits::Find(tinyxml2::XMLDocument& document, const Ref& ref,
                                           const QMap<quint32, quint32>& moved) {
    if (ref.root) {
        return document.RootElement();
    }
    const quint32 id = moved.value(ref.id, ref.id);
    int rank = ref.rank;
    tinyxml2::XMLElement* found = nullptr;
    VisitBookmarkElements(document.RootElement(), [&](tinyxml2::XMLElement* each) {
        if (IsBookmarkGroup(each) == ref.group && BookmarkElementId(each) == id && rank-- == 0) {
            found = each;
            return false;
        }
        return true;
    });
    return found;
}

// The element must already hang below its parent, which becomes the target.
void CBookmarkEdits::Added(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element) {
    Op op;
    op.type = Op::Add;
    op.target = RefOf(document, element->Parent()->ToElement());
    op.group = IsBookmarkGroup(element);
    op.id = BookmarkElementId(element);
    op.title = BookmarkElementTitle(element);
    if (!op.group) {
        op.pos = BookmarkPos(element);
        op.path = BookmarkPath(element);
    }
    m_ops << op;
}

void CBookmarkEdits::Renamed(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element) {
    m_ops << Op{Op::Rename, RefOf(document, element), false, 0, BookmarkElementTitle(element)};
}

// RefOf needs the element still in place to read its id and count its rank.
void CBookmarkEdits::Deleting(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element) {
    m_ops << Op{Op::Delete, RefOf(document, element)};
}

// If recorded id 100 is taken and 101 is free, moved maps 100 to 101, and a later rename of 100
// reaches the new element.
void CBookmarkEdits::ApplyAdd(tinyxml2::XMLDocument& document, const Op& op,
                              QMap<quint32, quint32>& moved) {
    tinyxml2::XMLElement* parent = Find(document, op.target, moved);
    if (parent == nullptr) {
        parent = document.RootElement();
    }
    // The other dialog may have taken this id meanwhile.
    const quint32 id = NextFreeBookmarkId(document, op.id);
    if (id != op.id) {
        moved.insert(op.id, id);
    }
    if (op.group) {
        AppendBookmarkGroup(parent, id, op.title);
    } else {
        AppendBookmark(parent, id, op.title, op.pos, op.path);
    }
}

void CBookmarkEdits::ApplyTo(tinyxml2::XMLDocument& document) const {
    QMap<quint32, quint32> moved;
    for (const Op& op : m_ops) {
        if (op.type == Op::Add) {
            ApplyAdd(document, op, moved);
            continue;
        }
        tinyxml2::XMLElement* element = Find(document, op.target, moved);
        // The root is never renamed or deleted by a replay.
        if (element == nullptr || element == document.RootElement()) {
            continue;
        }
        if (op.type == Op::Rename) {
            SetBookmarkElementTitle(element, op.title);
        } else {
            // Deleting the first of two equal ids leaves the second at rank 0, as later edits
            // recorded it, so operations must not be reordered.
            element->Parent()->DeleteChild(element);
        }
    }
}
