// Fixture of the library manager's widget tests: a fresh "library.xml" per test,
// the test language pack (a numbered text shows as "⟦id⟧"), a modal-box driver
// whose answer each test sets, one manager shown offscreen without its own event
// loop, and the user's hands: add, rename, choose folders, save, cancel.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "ModalDriver.h"
#include "library/LibraryInfo.h"
#include "librarymgr/LibraryManagerDialog.h"

class CAddRemoteLibraryDialog;
class CLibraryDetail;
class CLibraryList;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace sxtest {

class LibraryManagerTest : public ::testing::Test {
public:  // the cases of a table reach the hands too
    void SetUp() override;
    void TearDown() override;

    // Makes the manager on first use, loads the file and shows it.
    CLibraryManagerDialog& Open();
    CLibraryList* List() const;
    CLibraryDetail* Detail() const;
    QTreeWidget* Tree() const;
    QStringList ItemTexts() const;
    QTreeWidgetItem* Item(const QString& text) const;
    // The element an item carries, and what it reads as.
    static tinyxml2::XMLElement* ElementOf(const QTreeWidgetItem* item);
    static LibraryInfo RecordOf(const QTreeWidgetItem* item);

    // The user's commands.
    void AddLocal(const QString& title);
    void Rename(QTreeWidgetItem* item, const QString& text);
    void AddFolder(const QString& folder);
    void Save();
    void Cancel();
    // Opens the add-remote dialog from the add button's menu; fill types into it
    // when it appears (and presses Ok), every later box goes to then.
    void AddRemote(const std::function<void(CAddRemoteLibraryDialog*)>& fill,
                   const std::function<void(QWidget*)>& then);
    template <class T>
    T* Child(const char* name) const {
        return m_dialog->findChild<T*>(name);
    }

    // The answer to the next boxes (nullptr: accept).
    void OnBox(std::function<void(QWidget*)> answer) { m_onBox = std::move(answer); }
    // The boxes shown so far, but for the folder chooser.
    QList<ModalRecord> Boxes() const;
    static QByteArray FileText();
    // The file with every password attribute's value replaced by what it decrypts
    // to in brackets, and the id given replaced by "ID".
    static QString Readable(const QByteArray& text, uint id = 0);

    std::unique_ptr<ModalDriver> m_driver;
    std::function<void(QWidget*)> m_onBox;
    std::unique_ptr<CLibraryManagerDialog> m_dialog;
};

// A fill for AddRemote: types the link and the password, then presses Ok.
std::function<void(CAddRemoteLibraryDialog*)> AddRemoteTyping(const QString& link,
                                                              const QString& password);

// Writes library.xml from records (passwords protected from the plain texts given).
void WriteLibraries(QList<LibraryInfo> records);

}  // namespace sxtest
