// Adding a remote library from a share link against the real remote-search server
// on loopback: the typed password wins over the link's, the link's serves when the
// field is empty; a refusal and an address too short to be one show the failure
// message with the dialog still open (the short one without any connection); the
// dialog shows itself busy and takes no input while the registration waits.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "LibraryManagerFixture.h"
#include "QtPrinters.h"
#include "RemoteLibraryServer.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "front/RemoteSearchFactory.h"
#include "front/SearchMgr.h"
#include "grpc/gRpcRemoteSearch.h"
#include "library/LibraryFile.h"
#include "librarymgr/AddRemoteLibraryDialog.h"
#include "librarymgr/LibraryManagerDialog.h"

namespace {

using sxtest::AddRemoteTyping;
using sxtest::HeldBackEnd;
using sxtest::ModalDriver;

// Each test opens the library manager, fills in the add-remote dialog through AddRemote and then
// reads the tree, the recorded boxes or the saved file. Two counters tell how far an attempt got:
// m_clientsMade grows when a client is built, the back end's Checks when the server is asked about
// a password. Holding the back end stretches the wait, so the busy state can be looked at. This
// text is what both kinds of failure have to show.
constexpr char kFailure[] = "抱歉，连接远程Serlix搜索服务器失败，请检查输入的信息是否正确。";

class AddRemoteLibraryTest : public sxtest::LibraryManagerTest {
protected:
    void SetUp() override {
        sxtest::LibraryManagerTest::SetUp();
        ASSERT_TRUE(m_server.IsRunning());
        CSearchMgr::Instance();
        // Real clients, counted: a link that is not usable must make none.
        SetRemoteSearchFactory([this](const QString& address) {
            m_clientsMade << address;
            return QSharedPointer<CRemoteSearch>(new CgRpcRemoteSearch(address));
        });
    }
    void TearDown() override {
        // The factory captures this fixture, so it is taken out before the fixture goes; a later
        // call would append to a destroyed list.
        SetRemoteSearchFactory(nullptr);
        sxtest::LibraryManagerTest::TearDown();
    }

    sxtest::RemoteLibraryServer m_server;
    // The address of each client the factory built, in order; the refusal test empties it before
    // each case.
    QStringList m_clientsMade;
};

TEST_F(AddRemoteLibraryTest, TheTypedPasswordWinsAndTheLinksServesWhenNoneIsTyped) {
    const struct {
        const char* name;
        QString suffix;
        QString typed;
    } cases[] = {
        {"typed over a wrong link password", "?p=wrong", "pw"},
        {"the link's password", "?p=pw", ""},
    };
    for (const auto& c : cases) {
        // The first case saves its library, and without the removal the second would open a list
        // that already holds it.
        QFile::remove(LibraryFilePath());
        Open();
        // The records add up over the cases, so the count is compared with the one before. A
        // failed registration would add its failure box and miss the +1.
        const int boxes = Boxes().size();
        AddRemote(AddRemoteTyping(m_server.Link(c.suffix), c.typed), &ModalDriver::Reject);
        EXPECT_EQ(Boxes().size(), boxes + 1) << c.name << ": only the add-remote dialog";
        ASSERT_EQ(ItemTexts(), QStringList{"Team@127.0.0.1"}) << c.name;
        EXPECT_EQ(Tree()->currentItem(), nullptr) << "a new remote library does not become current";
        Save();
        // Both cases must end in the same file: [pw] proves that the typed password replaced
        // "wrong" in the first and that the link's was taken in the second. The id is the link's
        // own; the port is known only at run time and is filled in.
        EXPECT_EQ(Readable(FileText()),
                  QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<libraries title=\"All\">\n"
                          "    <library id=\"1714738059\" title=\"Team\" share=\"false\" "
                          "allowDownload=\"false\" password=[pw] remote=\"true\" ip=\"127.0.0.1\" "
                          "port=\"%1\">\n"
                          "        <comment></comment>\n"
                          "    </library>\n"
                          "</libraries>\n")
                      .arg(m_server.Port()))
            << c.name;
    }
}

TEST_F(AddRemoteLibraryTest, ARefusalOrAnUnusableLinkShowsTheFailureAndTheDialogStaysOpen) {
    // connects tells where a case fails: the first two reach the server with a wrong password or
    // an id whose last digit is off by one, the other two stop at the link, so neither counter may
    // move.
    const struct {
        const char* name;
        QString link;
        QString typed;
        bool connects;
    } cases[] = {
        {"wrong password", m_server.Link(), "wrong", true},
        {"unknown library", m_server.Link().replace("1714738059", "1714738058"), "pw", true},
        {"six-character address", "serlix://lib?addr=1.2.3.:9923?id=1714738059", "pw", false},
        {"no link", "hello", "pw", false},
    };
    Open();
    for (const auto& c : cases) {
        m_clientsMade.clear();
        // Unlike m_clientsMade this count is not reset between cases, so a case is judged by
        // whether it rose.
        const int checks = m_server.BackEnd().Checks();
        bool stillOpen = false;
        QString selected;
        QList<sxtest::ModalRecord> seen;
        // Called first with the failure box, which is accepted, and then with the dialog itself,
        // which is rejected to end the case.
        AddRemote(AddRemoteTyping(c.link, c.typed), [&](QWidget* box) {
            if (qobject_cast<CAddRemoteLibraryDialog*>(box) != nullptr) {
                // Shown again once the failure box closed: still open for a correction.
                stillOpen = box->isVisible();
                selected = box->findChild<QLineEdit*>("m_editLink")->selectedText();
                ModalDriver::Reject(box);
                return;
            }
            ModalDriver::Accept(box);
        });
        const QList<sxtest::ModalRecord> boxes = Boxes();
        ASSERT_GE(boxes.size(), 2) << c.name;
        // The records end with the failure box and then the dialog shown again, so the failure is
        // second from the end, whatever earlier cases left in front.
        const sxtest::ModalRecord failure = boxes.at(boxes.size() - 2);
        EXPECT_EQ(failure.title, QStringLiteral("错误")) << c.name;
        EXPECT_EQ(failure.text, QString::fromUtf8(kFailure)) << c.name;
        EXPECT_TRUE(stillOpen) << c.name;
        EXPECT_EQ(selected, c.link) << c.name << ": the link is selected for a correction";
        EXPECT_EQ(!m_clientsMade.isEmpty(), c.connects) << c.name;
        EXPECT_EQ(m_server.BackEnd().Checks() > checks, c.connects) << c.name;
        EXPECT_TRUE(ItemTexts().isEmpty()) << c.name;
    }
}

TEST_F(AddRemoteLibraryTest, TheDialogShowsItselfBusyWhileTheRegistrationWaits) {
    Open();
    // Must come before the registration starts: the server then keeps the password check waiting
    // until Release, and the busy state lasts long enough to be seen.
    m_server.BackEnd().Hold();
    // busySeen, enabledWhileBusy and labelShown start at the failing value, so a look that never
    // takes place cannot pass.
    bool busySeen = false;
    bool enabledWhileBusy = true;
    bool labelShown = false;
    QString label;
    bool closedWhileBusy = false;
    // Looks at the dialog from the registration's own event loop, once the server
    // holds its password check.
    QTimer look;
    AddRemote(
        [&](CAddRemoteLibraryDialog* dialog) {
            // The dialog is the connection's context, so the lambda, which keeps its pointer,
            // cannot run once the dialog is destroyed.
            QObject::connect(&look, &QTimer::timeout, dialog, [&, dialog] {
                // No check has arrived yet, so the registration is not at the hold; the next tick
                // looks again.
                if (m_server.BackEnd().Checks() == 0) {
                    return;
                }
                look.stop();
                busySeen = dialog->IsBusy();
                enabledWhileBusy = dialog->findChild<QDialogButtonBox*>()->isEnabled() ||
                                   dialog->findChild<QLineEdit*>("m_editLink")->isEnabled();
                auto* busy = dialog->findChild<QLabel*>("m_labelBusy");
                labelShown = busy->isVisible();
                label = busy->text();
                sxtest::SaveScreenshot(dialog, "libraries", "add-remote-busy");
                dialog->reject();  // Escape or the close button: ignored while busy
                closedWhileBusy = !dialog->isVisible();
                // Last, since the registration can finish from here on and end the busy state that
                // the lines above read.
                m_server.BackEnd().Release();
            });
            // Started before the form is filled in, so it is already ticking when the
            // registration's event loop runs.
            look.start(10);
            AddRemoteTyping(m_server.Link(), "pw")(dialog);
        },
        &ModalDriver::Reject);
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(enabledWhileBusy);
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(label, sxtest::PackText(1481));
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_EQ(ItemTexts(), QStringList{"Team@127.0.0.1"}) << "the registration ended";
}

}  // namespace
