// The library manager opened from the main window over real indexes: a Save
// reloads the search manager's libraries, the folder box and the remote-search
// server (a start that failed because the port was taken is tried again at the
// next Save); Cancel reloads nothing, unless the opening had to write the file.
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "FrontVolumes.h"
#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "WindowTestSetup.h"
#include "WindowVolumesTest.h"
#include "filetypes/CustomComboItem.h"
#include "front/SearchMgr.h"
#include "library/LibraryFile.h"
#include "librarymgr/LibraryManagerDialog.h"
#include "window/ComboEntryRoles.h"
#include "window/SXGUI.h"

namespace {

using sxtest::ModalDriver;
using sxtest::WaitUntil;

class LibraryManagerWindowTest : public sxtest::WindowVolumesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowVolumesTest::SetUp());
        CSearchMgr::Instance()->Release();
        m_docs = AddVolume("docs", {{"a.txt", "alpha"}});
        // Something listens on the sharing port until the test lets it go.
        ASSERT_TRUE(m_squatter.listen(QHostAddress::Any, 0));
        m_port = m_squatter.serverPort();
        qputenv("SX_REMOTE_SEARCH_PORT", QByteArray::number(m_port));
        // The manager is driven from a timer of its own once it is shown (the
        // driver's timer does not fire again while its own answer runs) and closes
        // by its own buttons; the service's start question gets No.
        m_driver = std::make_unique<ModalDriver>([this](QWidget* box) {
            auto* manager = qobject_cast<CLibraryManagerDialog*>(box);
            if (manager == nullptr || !m_inManager) {
                sxtest::DeclineServiceStart()(box);
                return;
            }
            QTimer::singleShot(0, manager, [this, manager] { m_inManager(manager); });
        });
    }

    void TearDown() override {
        m_gui.reset();
        m_driver.reset();
        qunsetenv("SX_REMOTE_SEARCH_PORT");
        sxtest::RemoveServiceStandIn();
        CSearchMgr::Instance()->Release();
        WindowVolumesTest::TearDown();
    }

    CSXGUI& LoadGui() {
        m_gui = std::make_unique<CSXGUI>(false);
        m_gui->Init();
        m_gui->show();
        m_gui->StartLoading();
        EXPECT_TRUE(WaitUntil([this] { return m_gui->IsIndexLoaded(); }));
        return *m_gui;
    }

    // The window over one local library, "Papers", of the test volume.
    void LoadGuiWithPapers() {
        LibraryInfo papers;
        papers.id = 7;
        papers.title = "Papers";
        papers.folders = QStringList{m_docs};
        ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), {papers}));
        LoadGui();
    }

    // Opens the library manager from the window; what runs inside it is edit.
    void RunManager(std::function<void(CLibraryManagerDialog*)> edit) {
        m_inManager = std::move(edit);
        ASSERT_TRUE(QMetaObject::invokeMethod(m_gui.get(), "onActLibrayMgr"));
        m_inManager = nullptr;
    }

    QStringList DirValues() const {
        auto* box = m_gui->findChild<QComboBox*>("m_comboDir");
        QStringList values;
        for (int i = 0; i < box->count(); ++i) {
            values << box->itemData(i, kComboFilterRole).toString();
        }
        return values;
    }

    static QStringList Titles() {
        QList<LibraryInfo> list;
        CSearchMgr::Instance()->GetLibraries(list);
        QStringList titles;
        for (const LibraryInfo& info : list) {
            titles << info.title + (info.share ? "+" : "");
        }
        return titles;
    }

    bool Serving() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        return socket.waitForConnected(5000);
    }

    static void RenameAndShare(CLibraryManagerDialog* manager, const QString& title) {
        auto* tree = manager->findChild<QTreeWidget*>("m_treeLibrary");
        QTreeWidgetItem* item = tree->topLevelItem(0);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        tree->setCurrentItem(item);
        tree->editItem(item, 0);
        // Committed as the row editor does on Enter (the keys themselves would go to
        // the main window's shortcuts offscreen, where it stays the active window).
        QAbstractItemDelegate* delegate = tree->itemDelegate();
        for (QLineEdit* editor : tree->viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                editor->setText(title);
                emit delegate->commitData(editor);
                emit delegate->closeEditor(editor);
            }
        }
        manager->findChild<QCheckBox*>("m_checkShare")->setChecked(true);
        manager->findChild<QLineEdit*>("m_editPassword")->setText("pw");
    }

    static void Click(CLibraryManagerDialog* manager, const char* button) {
        manager->findChild<QPushButton*>(button)->click();
    }

    QString m_docs;
    QTcpServer m_squatter;
    quint16 m_port = 0;
    std::unique_ptr<ModalDriver> m_driver;
    std::function<void(CLibraryManagerDialog*)> m_inManager;
    std::unique_ptr<CSXGUI> m_gui;
};

TEST_F(LibraryManagerWindowTest, ASaveReloadsTheLibrariesTheFolderBoxAndTheShareServer) {
    LoadGuiWithPapers();
    ASSERT_EQ(Titles(), QStringList{"Papers"});
    ASSERT_TRUE(DirValues().contains("Papers"));

    RunManager([](CLibraryManagerDialog* manager) {
        RenameAndShare(manager, "Reports");
        Click(manager, "m_btnCancel");
    });
    EXPECT_EQ(Titles(), QStringList{"Papers"}) << "Cancel reloads nothing";
    EXPECT_TRUE(DirValues().contains("Papers"));

    RunManager([](CLibraryManagerDialog* manager) {
        RenameAndShare(manager, "Reports");
        Click(manager, "m_btnSave");
    });
    EXPECT_EQ(Titles(), QStringList{"Reports+"});
    EXPECT_TRUE(WaitUntil([this] { return DirValues().contains("Reports"); }));
    EXPECT_FALSE(DirValues().contains("Papers"));
    EXPECT_EQ(m_gui->statusBar()->currentMessage(), sxtest::PackText(1475))
        << "the port was taken: told, and tried again at the next Save";

    m_squatter.close();
    RunManager([](CLibraryManagerDialog* manager) { Click(manager, "m_btnSave"); });
    EXPECT_TRUE(Serving());
    RunManager([](CLibraryManagerDialog* manager) {
        manager->findChild<QCheckBox*>("m_checkShare")->setChecked(false);
        Click(manager, "m_btnSave");
    });
    EXPECT_EQ(Titles(), QStringList{"Reports"});
    EXPECT_FALSE(Serving()) << "nothing shared: the server stopped";
}

TEST_F(LibraryManagerWindowTest, AFileWrittenAtOpeningIsReloadedAlsoWhenCancelled) {
    LoadGuiWithPapers();
    ASSERT_EQ(Titles(), QStringList{"Papers"});
    // Damaged behind the window's back: the opening keeps it aside, starts afresh.
    ASSERT_TRUE(sxtest::WriteFile(LibraryFilePath(), "<libraries><library id=\"7\""));
    RunManager([](CLibraryManagerDialog* manager) { Click(manager, "m_btnCancel"); });
    EXPECT_TRUE(Titles().isEmpty()) << "the search manager follows the file that was written";
    EXPECT_TRUE(WaitUntil([this] { return !DirValues().contains("Papers"); }));
}

}  // namespace
