// The library manager's list of libraries: one top-level item per "library"
// element of the manager's document (the name in any letter case), with the
// commands that add a local or a remote library, rename one in place and delete
// one. Every command changes the document at once; only the manager's Save writes
// the file.
//
// An item carries its library's id (LibraryIdRole), its element
// (LibraryElementRole, the address as a 64-bit integer) and, for the pairing
// with a reloaded document, the position of its element among the elements of the
// same id in document order (LibraryOrdinalRole). A remote library shows as
// "<title>@<host>"; the "@<host>" is display text and never part of the title.
// UI thread; a child widget of the manager.
#pragma once

#include <QDialog>

#include "library/LibraryInfo.h"

class CEditingTreeWidget;
class QPoint;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tinyxml2 {
class XMLElement;
}

class CLibraryList : public QDialog {
    Q_OBJECT

public:
    static constexpr int LibraryIdRole = Qt::UserRole + 8;
    static constexpr int LibraryElementRole = Qt::UserRole + 9;
    static constexpr int LibraryOrdinalRole = Qt::UserRole + 10;

    explicit CLibraryList(QWidget* parent = nullptr);

    // The root of the document just loaded: the list is brought in step with its
    // libraries by id; no item keeps an element of an earlier document.
    void Reload(tinyxml2::XMLElement* root);
    QTreeWidget* Tree() const;
    // The first item whose library has the id, or null.
    QTreeWidgetItem* ItemOfId(uint id) const;
    // The item of the element, or null.
    QTreeWidgetItem* ItemOfElement(const tinyxml2::XMLElement* element) const;
    // Makes the element's item current, when there is one.
    void SelectElement(const tinyxml2::XMLElement* element);

    // The root's children that are listed ("library" in any letter case), in
    // document order.
    static QList<tinyxml2::XMLElement*> LibraryElements(tinyxml2::XMLElement* root);

    // One item per library element of root into tree; the number made.
    static int FillLibraryTree(QTreeWidget* tree, tinyxml2::XMLElement* root);
    // A row's icon in the style in force: remote, shared or local.
    static QIcon ItemIcon(bool remote, bool share);
    // Brings shown in step with fresh: items pair by id and, among repeated ids,
    // in document order; a paired item takes the fresh element, text and icon and
    // keeps its flags, place and selection. Emits nothing.
    static void SyncLibraryTree(QTreeWidget* fresh, QTreeWidget* shown);

signals:
    void msgNewLib(qlonglong xmlNode);
    void msgLibCount(int count);
    void msgLibTitleChange(QString qstrTitle);

private slots:
    void onAddLibrary();
    void onAddLibraryRemote();
    void onDelLibrary();
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void onRename(QTreeWidgetItem* item, int nCol);
    void onContextMenu(const QPoint& pos);

private:
    QWidget* BuildButtons();
    QTreeWidgetItem* AddNewItem(const LibraryInfo& info);
    void RenumberItems();

    tinyxml2::XMLElement* m_pRoot = nullptr;
    CEditingTreeWidget* m_treeLibrary = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QToolButton* m_btnAdd = nullptr;
};
