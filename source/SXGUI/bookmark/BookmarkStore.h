// One bookmark dialog's copy of the bookmark file: the document it shows and edits,
// the edits made since the last load (kept to be applied again at the save), and
// the messages that tell the user what happened to the file. Each dialog owns one;
// the two copies are separate. UI thread.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

#include "bookmark/BookmarkEdits.h"

class QTreeWidgetItem;
class QWidget;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CBookmarkStore {
public:
    // Message boxes get boxParent as their parent.
    explicit CBookmarkStore(QWidget* boxParent);
    ~CBookmarkStore();

    const QString& FilePath() const { return m_path; }
    tinyxml2::XMLDocument& Document() { return *m_document; }
    tinyxml2::XMLElement* Root();

    // Reads the file again, dropping the edits not saved. A missing file is written
    // at once as the empty list; a damaged one is first moved aside, and the user is
    // told so (or that it could not be, in which case nothing is written over it),
    // as of a new file that could not be written. Does nothing while a save runs.
    void Load();
    // Writes the edits into the file as it is now; false, the user told why and the
    // edits kept, when it was not written. The dialog is disabled while the save
    // waits in its local event loop; a second save then returns false at once.
    bool Save();
    bool IsSaving() const { return m_bSaving; }

    // Edits of the document, each recorded for the save. The new elements get the
    // next free second as id.
    tinyxml2::XMLElement* AddGroup(tinyxml2::XMLElement* parent, const QString& title);
    tinyxml2::XMLElement* AddBookmark(tinyxml2::XMLElement* parent, const QString& title,
                                      quint32 pos, const QString& path);
    // Takes back the element added last (a bookmark whose save failed).
    void Withdraw(tinyxml2::XMLElement* added);
    void Rename(tinyxml2::XMLElement* element, const QString& title);
    // Stores the column-0 text of an item of a dialog as its element's title.
    void Rename(const QTreeWidgetItem* item);
    // Deletes element with everything below it; the root stays and loses its children.
    void Delete(tinyxml2::XMLElement* element);

private:
    bool Write(const CBookmarkEdits& edits);

    QWidget* m_boxParent;
    QString m_path;
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    CBookmarkEdits m_edits;
    bool m_bSaving = false;
};
