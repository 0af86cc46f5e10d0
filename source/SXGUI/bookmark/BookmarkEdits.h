// The edits one bookmark dialog made to its copy of the bookmark file since it was
// loaded, kept as operations on element ids, so that a save can apply them again
// to the file as it is then: what the other dialog wrote in between stays.
//
// An element is named by its kind, its id and, since files written elsewhere may
// repeat ids, its rank among the elements of that kind and id in document order.
// Each operation is recorded after it was made in the dialog's document, against
// that document, and applied again in the order made. New groups and bookmarks get
// an id unique within the document they are applied to (the next free second);
// later operations on them follow them to that id. An operation whose element is
// gone from the file is dropped, except that what is added below a vanished group
// goes to the root, so nothing added is lost.
//
// A value type; used on the UI thread and copied to the writer's thread.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CBookmarkEdits {
public:
    // Record the edit just made to element (of document).
    void Added(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element);
    void Renamed(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element);
    // Before the element is deleted from document.
    void Deleting(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element);

    // Forgets the edit recorded last.
    void DropLast() { m_ops.removeLast(); }
    bool IsEmpty() const { return m_ops.isEmpty(); }
    void Clear() { m_ops.clear(); }

    // Applies the edits to document (a fresh copy of the file), in the order made.
    void ApplyTo(tinyxml2::XMLDocument& document) const;

private:
    struct Ref {
        bool root = true;
        bool group = false;
        quint32 id = 0;
        int rank = 0;
    };
    struct Op {
        enum Type { Add, Rename, Delete } type = Add;
        Ref target;  // Add: the parent
        bool group = false;
        quint32 id = 0;
        QString title;
        quint32 pos = 0;
        QString path;
    };

    static Ref RefOf(tinyxml2::XMLDocument& document, tinyxml2::XMLElement* element);
    static tinyxml2::XMLElement* Find(tinyxml2::XMLDocument& document, const Ref& ref,
                                      const QMap<quint32, quint32>& moved);
    static void ApplyAdd(tinyxml2::XMLDocument& document, const Op& op,
                         QMap<quint32, quint32>& moved);

    QList<Op> m_ops;
};
