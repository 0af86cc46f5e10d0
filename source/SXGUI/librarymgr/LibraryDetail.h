// The right-hand side of the library manager: shows the current library and edits
// it. A local library: its folders, whether it is shared, its share link and its
// password; a remote one: its title, its share link and its password. Every edit
// goes at once into the library's element of the manager's document; nothing is
// written to the file here, and loading a library writes nothing (its controls are
// filled with their signals blocked). The password fields store the protected form
// at every change and show the password in clear only through their show buttons.
// UI thread; a child widget of the manager.
#pragma once

#include <QDialog>
#include <QStringList>

#include "library/LibraryInfo.h"

class CPasswordToggle;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;

namespace tinyxml2 {
class XMLElement;
}

class CLibraryDetail : public QDialog {
    Q_OBJECT

public:
    explicit CLibraryDetail(QWidget* parent = nullptr);

signals:
    // The shown library's id and its new share state, when the user changes it.
    void msgShareLib(int id, bool share);

public slots:
    // Shows the library of the element given (its address as a 64-bit integer).
    void onLoad(qlonglong xmlNode);
    void onTitleChange(QString qstrTitle);
    // Asks for a folder and adds it; removes the selected folders.
    void onAdd();
    void onRemove();

private:
    QWidget* BuildLocalPage();
    QWidget* BuildFolderTab(QWidget* parent);
    QWidget* BuildShareGroup(QWidget* parent);
    QWidget* BuildRemotePage();
    QLineEdit* NewField(QWidget* parent, bool readOnly);
    void Clear();
    void LoadLocal();
    void LoadRemote();
    void AddShownFolder(const QString& folder);
    void onShareChanged(int state);
    void onAllowDownloadChanged(int state);
    void onPasswordEdited(const QString& password);

    LibraryInfo m_info;
    tinyxml2::XMLElement* m_pElement = nullptr;
    QStringList m_qslFolders;
    QTreeWidget* m_treeFolders = nullptr;
    QCheckBox* m_checkShare = nullptr;
    QCheckBox* m_checkAllowDownload = nullptr;
    QGroupBox* m_groupShare = nullptr;
    QLineEdit* m_editLink = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QWidget* m_pageLocal = nullptr;
    QGroupBox* m_pageRemote = nullptr;
    QLineEdit* m_editRemoteTitle = nullptr;
    QLineEdit* m_editRemoteLink = nullptr;
    QLineEdit* m_editRemotePassword = nullptr;
    CPasswordToggle* m_pPasswordToggle = nullptr;
    CPasswordToggle* m_pRemotePasswordToggle = nullptr;
};
