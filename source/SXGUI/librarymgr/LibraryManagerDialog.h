// The library manager: the list of libraries on the left, the current library's
// details on the right, Save and Cancel below. It edits one in-memory copy of
// "library.xml" (reloaded at every opening, so unsaved edits of an earlier opening
// are gone) and writes the whole file only on Save, after checking that every
// local library has a folder and that the user wants each library shared without
// a password. The write runs on a worker thread while the dialog waits in a local
// event loop and takes no input; a failed write is told and the dialog stays open
// with its edits. A file that does not parse is kept aside and the user told.
//
// FileWritten says whether this opening wrote the file (Save, or the empty list
// made at opening): the opener then reloads the libraries, whatever exec returned.
// UI thread; one per process, made on first use with the main window as parent.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class CLibraryDetail;
class CLibraryList;
class QPushButton;
class QSplitter;

namespace tinyxml2 {
class XMLDocument;
}

class CLibraryManagerDialog : public QDialog {
    Q_OBJECT

public:
    explicit CLibraryManagerDialog(QWidget* parent = nullptr);
    ~CLibraryManagerDialog() override;

    // Loads the file into the document and brings the list in step; true.
    bool LoadLibraries();
    bool FileWritten() const { return m_bFileWritten; }

    // Not while the file is being written.
    void reject() override;

private slots:
    void onSave();
    void onCancel();

private:
    void BuildLayout();
    void ShowCurrent();
    void TellLoadOutcome(int state, const QString& keptAs, const QString& writeError);
    void onShareLib(int id, bool share);
    bool CheckFolders();
    bool ConfirmOpenShares();
    bool WriteFile();

    QString m_qstrPath;
    std::unique_ptr<tinyxml2::XMLDocument> m_pDocument;
    CLibraryList* m_pList = nullptr;
    CLibraryDetail* m_pDetail = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnCancel = nullptr;
    bool m_bFileWritten = false;
    bool m_bWriting = false;
};
