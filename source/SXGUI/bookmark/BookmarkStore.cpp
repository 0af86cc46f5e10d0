// A dialog's copy of the bookmark file (see the header).
#include "bookmark/BookmarkStore.h"

#include <tinyxml2.h>

#include <QMessageBox>
#include <QTreeWidgetItem>

#include "bookmark/BookmarkFile.h"
#include "bookmark/BookmarkItems.h"
#include "bookmark/BookmarkWriter.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"

namespace {

// Keeps a document and a record of edits in step: adding, renaming and deleting change the
// document in memory and note the change, and Save hands the record, not the document, to
// CBookmarkWriter, which applies it to a fresh read of the file. Load starts both over. The flag
// m_bSaving guards the time in which the writer runs a local event loop and calls can come in
// again.
constexpr int kRootTitleText = 1358;
constexpr int kErrorTitle = 1012;
constexpr int kWarningTitle = 1049;
constexpr int kSaveFailedText = 1490;  // %1 the file, %2 the reason
constexpr int kKeptAsideText = 1491;   // %1 the file, %2 where it was moved
constexpr int kNotMovedText = 1492;    // %1 the file, %2 the reason

// Both markers are filled in one pass, so a path that itself contains "%2" is shown as it is; two
// chained arg calls would put the second text into it.
void Warn(QWidget* parent, int title, int text, const QString& first, const QString& second) {
    QMessageBox::warning(parent, ListText(title), ListText(text).arg(first, second),
                         QMessageBox::Ok);
}

}  // namespace

// The document is parsed with the same two settings as the writer's copy in SaveNow, so edits
// recorded here meet text that was read in the same way.
CBookmarkStore::CBookmarkStore(QWidget* boxParent)
    : m_boxParent(boxParent),
      m_path(BookmarkFilePath()),
      m_document(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {}

// Defined here because the header only declares XMLDocument, and unique_ptr needs the complete
// type to delete it.
CBookmarkStore::~CBookmarkStore() = default;

// Null while the document has no element, as before the first Load.
tinyxml2::XMLElement* CBookmarkStore::Root() {
    return m_document->RootElement();
}

void CBookmarkStore::Load() {
    // Opened again while its own save still runs: the edits being saved stay.
    if (m_bSaving) {
        return;
    }
    // The old edits belong to the document that is about to be replaced, so they go even when the
    // read then fails.
    m_edits.Clear();
    const BookmarkRead read = ReadBookmarkFile(m_path, *m_document, ListText(kRootTitleText));
    if (read.state == BookmarkRead::Unusable) {
        SX_LOG(QString("The damaged bookmark file %1 could not be moved aside: %2")
                   .arg(m_path, read.error));
        Warn(m_boxParent, kWarningTitle, kNotMovedText, m_path, read.error);
        return;
    }
    if (!read.brokenAside.isEmpty()) {
        SX_LOG(QString("The damaged bookmark file was kept as %1.").arg(read.brokenAside));
        Warn(m_boxParent, kWarningTitle, kKeptAsideText, m_path, read.brokenAside);
    }
    // An empty record makes the writer store just the list with its titled root, which creates the
    // file at the first load.
    if (read.state == BookmarkRead::Started) {
        Write(CBookmarkEdits());
    }
}

bool CBookmarkStore::Save() {
    // The flag is tested first, so a call arriving from the local event loop never reaches Write.
    // After a failed write the record stays whole and the next Save sends it again.
    if (m_bSaving || !Write(m_edits)) {
        return false;
    }
    m_edits.Clear();
    return true;
}

bool CBookmarkStore::Write(const CBookmarkEdits& edits) {
    // Nothing is edited, and no second save started, while this one runs.
    m_bSaving = true;
    m_boxParent->setEnabled(false);
    const CBookmarkWriter::Result result =
        CBookmarkWriter::Save(m_path, edits, ListText(kRootTitleText));
    m_boxParent->setEnabled(true);
    m_bSaving = false;
    // One save can show both boxes: the damaged file was moved aside, and writing the new one
    // failed after that.
    if (!result.brokenAside.isEmpty()) {
        SX_LOG(QString("The damaged bookmark file was kept as %1.").arg(result.brokenAside));
        Warn(m_boxParent, kWarningTitle, kKeptAsideText, m_path, result.brokenAside);
    }
    if (!result.ok) {
        SX_LOG(QString("The bookmark file %1 was not written: %2").arg(m_path, result.error));
        Warn(m_boxParent, kErrorTitle, kSaveFailedText, m_path, result.error);
    }
    return result.ok;
}

tinyxml2::XMLElement* CBookmarkStore::AddGroup(tinyxml2::XMLElement* parent, const QString& title) {
    const quint32 id = NextFreeBookmarkId(*m_document, BookmarkIdNow());
    tinyxml2::XMLElement* group = AppendBookmarkGroup(parent, id, title);
    m_edits.Added(*m_document, group);
    return group;
}

tinyxml2::XMLElement* CBookmarkStore::AddBookmark(tinyxml2::XMLElement* parent,
                                                  const QString& title, quint32 pos,
                                                  const QString& path) {
    const quint32 id = NextFreeBookmarkId(*m_document, BookmarkIdNow());
    tinyxml2::XMLElement* bookmark = AppendBookmark(parent, id, title, pos, path);
    m_edits.Added(*m_document, bookmark);
    return bookmark;
}

// Must follow the adding call with no other edit in between, since DropLast removes whatever was
// recorded last. The element is freed here, so the caller's pointer is dead afterwards.
void CBookmarkStore::Withdraw(tinyxml2::XMLElement* added) {
    m_edits.DropLast();
    added->Parent()->DeleteChild(added);
}

void CBookmarkStore::Rename(tinyxml2::XMLElement* element, const QString& title) {
    SetBookmarkElementTitle(element, title);
    m_edits.Renamed(*m_document, element);
}

void CBookmarkStore::Rename(const QTreeWidgetItem* item) {
    if (tinyxml2::XMLElement* element = ItemElement(item)) {
        Rename(element, item->text(0));
    }
}

void CBookmarkStore::Delete(tinyxml2::XMLElement* element) {
    if (element == nullptr) {
        return;
    }
    if (element != Root()) {
        // Recorded before the deletion, which frees the element and its children.
        m_edits.Deleting(*m_document, element);
        element->Parent()->DeleteChild(element);
        return;
    }
    // Recorded one by one: what the other dialog adds to the root meanwhile stays.
    while (tinyxml2::XMLElement* child = element->FirstChildElement()) {
        // A child that is neither group nor bookmark leaves this copy only; no deletion is
        // recorded for it.
        if (IsBookmarkGroup(child) || IsBookmark(child)) {
            m_edits.Deleting(*m_document, child);
        }
        element->DeleteChild(child);
    }
}
