// The main window around index loading, over real indexes of test volumes: the
// start-up and the end of loading (the boxes' fixed entries and remembered inputs,
// the spinner, the HTTP programming interface), the rebuild rules of the folder
// and extension boxes, the status texts, the numbered messages (silenced for good,
// forced ones of a hidden start shown when the window appears) and quitting while
// the indexes load or a search runs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <algorithm>
#include <memory>

#include "FrontVolumes.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/QCheckableComboBox.h"
#include "front/MsgLoopGlobal.h"
#include "http/HttpLimits.h"
#include "library/LibraryFile.h"
#include "preview/WaitingSpinnerWidget.h"
#include "service/ServiceName.h"
#include "service/ServiceUnitFile.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/BoxReloadGate.h"
#include "window/ComboEntryRoles.h"
#include "window/DirBoxFiller.h"
#include "window/ExtBoxFiller.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"

namespace {

using sxtest::ModalDriver;
using sxtest::WaitUntil;

constexpr char kSuite[] = "sxwindow_tests";

// The names of this process's threads (what Qt names a QThread after its class).
QStringList ThreadNames() {
    QStringList names;
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        names << QString::fromUtf8(sxtest::ReadFile("/proc/self/task/" + task + "/comm")).trimmed();
    }
    return names;
}

bool SearchThreadsLeft() {
    const QStringList names = ThreadNames();
    return names.contains("CSearchMgr") || names.contains("CSearchThread");
}

// A thread whose run has ended may stay listed a moment while the system takes it
// down; one that keeps running stays listed.
bool SearchThreadsEnd() {
    return WaitUntil([] { return !SearchThreadsLeft(); }, 10000);
}

QStringList ValuesOf(const QComboBox* box) {
    QStringList values;
    for (int i = 0; i < box->count(); ++i) {
        values << box->itemData(i, kComboFilterRole).toString();
    }
    return values;
}

QStringList TextsOf(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts << box->itemText(i);
    }
    return texts;
}

// The programming interface's answer to a Search over HTTP (curl, as another
// program of the user would ask); the event loop serves it meanwhile.
QJsonObject HttpSearch(const QString& pattern, const QString& folder) {
    const QJsonObject request{
        {"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "SXRpcServer.Searcher.V1.Search"},
        {"params",
         QJsonObject{{"input", QJsonObject{{"pattern", pattern}, {"filterDir", folder}}}}}};
    QProcess curl;
    curl.start("curl",
               {"-sS", "--max-time", "60", "-H", "Content-Type: application/json", "--data-binary",
                "@-", QString("http://127.0.0.1:%1/").arg(HttpServerPort())});
    curl.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    curl.closeWriteChannel();
    EXPECT_TRUE(WaitUntil([&curl] { return curl.state() == QProcess::NotRunning; }));
    return QJsonDocument::fromJson(curl.readAllStandardOutput())
        .object()
        .value("result")
        .toObject();
}

class WindowLoadingTest : public sxtest::FrontVolumesTest {
protected:
    void SetUp() override {
        sxtest::UseFreeHttpPort();
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        // A fresh settings store and no libraries: what a test remembers stays in it.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            QFile::remove(GetConfigPath(kSettingsFileName) + suffix);
        }
        QFile::remove(LibraryFilePath());
        FrontVolumesTest::SetUp();
        QFile::remove(GuiSocketPath());
        ASSERT_TRUE(sxtest::InstallServiceStandIn());
        // The service does not run: loading asks whether to start it; no.
        m_driver = std::make_unique<ModalDriver>(sxtest::DeclineServiceStart([this](QWidget* box) {
            if (m_onBox) {
                m_onBox(box);
            }
        }));
    }

    void TearDown() override {
        m_gui.reset();
        m_driver.reset();
        sxtest::RemoveServiceStandIn();
        FrontVolumesTest::TearDown();
    }

    CSXGUI& MakeGui(bool startHidden = false) {
        m_gui = std::make_unique<CSXGUI>(startHidden);
        m_gui->Init();
        if (!startHidden) {
            m_gui->show();
        }
        return *m_gui;
    }

    CSXGUI& LoadGui(bool startHidden = false) {
        CSXGUI& gui = MakeGui(startHidden);
        gui.StartLoading();
        EXPECT_TRUE(WaitUntil([&gui] { return gui.IsIndexLoaded(); }));
        return gui;
    }

    template <class T>
    T* Child(const char* name) {
        return m_gui->findChild<T*>(name);
    }

    // The records of boxes other than the start question.
    QList<sxtest::ModalRecord> Messages() const {
        QList<sxtest::ModalRecord> messages;
        for (const auto& record : m_driver->Records()) {
            if (!record.textIds.contains("1165")) {
                messages << record;
            }
        }
        return messages;
    }

    void ShowMessage(qint32 id, bool force) {
        ASSERT_TRUE(QMetaObject::invokeMethod(m_gui.get(), "onShowMsgBox", Q_ARG(qint32, id),
                                              Q_ARG(bool, force)));
    }

    std::unique_ptr<ModalDriver> m_driver;
    std::function<void(QWidget*)> m_onBox;
    std::unique_ptr<CSXGUI> m_gui;
};

TEST_F(WindowLoadingTest, LoadingFinishFillsTheBoxesFromTheIndexesLibrariesAndHistory) {
    const QString docs = AddVolume("docs", {{"a.txt", "alpha words"}, {"b.md", "beta words"}});
    AddFileType(".md");
    ASSERT_TRUE(SetFileTypeTotal(".md", 1));
    LibraryInfo local{7, "Papers", "my papers", false, {docs + "/x", docs + "/y"}, true};
    LibraryInfo remote{9, "Team", "shared notes", true, {}, true};
    remote.ip = "127.0.0.1";
    remote.port = 1;
    ASSERT_TRUE(WriteLibraryFile(LibraryFilePath(), {local, remote}));
    const struct {
        const char* name;
        const char* value;
    } stored[] = {{kSettingPatternHistory, "alpha;beta;"},
                  {kSettingLastPattern, "gamma"},
                  {kSettingDirHistory, " /old ;;/older;"},
                  {kSettingLastDir, "/older"},
                  {kSettingNameHistory, "*.txt;"},
                  {kSettingExtSelection, "1;"},
                  {kSettingSearchType, "0"}};
    for (const auto& setting : stored) {
        ASSERT_TRUE(SetSettingValue(setting.name, setting.value));
    }
    CSXGUI& gui = MakeGui();
    QSignalSpy checks(&gui, &CSXGUI::msgCheckUpdate);
    QSignalSpy loaded(&gui, &CSXGUI::msgLoadIndexInish);
    gui.StartLoading();
    auto* spinner = gui.findChild<CWaitingSpinnerWidget*>();
    ASSERT_NE(spinner, nullptr);
    // The end of loading comes through the event loop: the spinner turns until then.
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isEnabled() && gui.centralWidget()->isEnabled());
    EXPECT_FALSE(sxtest::SaveScreenshot(&gui, kSuite, "window-loading").isNull());
    ASSERT_EQ(checks.count(), 1);
    EXPECT_TRUE(checks.first().first().toBool());
    ASSERT_TRUE(WaitUntil([&gui] { return gui.IsIndexLoaded(); }));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(spinner->isVisible());

    auto* dirs = Child<QComboBox>("m_comboDir");
    EXPECT_EQ(ValuesOf(dirs),
              QStringList({"*", "", "Papers", "Team@127.0.0.1",
                           QDir::toNativeSeparators(docs) + "/", "/old", "/older", ""}));
    EXPECT_EQ(gui.FixedDirItems(), 5);
    EXPECT_EQ(dirs->itemData(1, kComboActionRole).toInt(), 1);
    EXPECT_EQ(dirs->itemData(2, kComboLibraryRole).toUInt(), 7u);
    EXPECT_EQ(dirs->itemData(2, Qt::ToolTipRole).toString(),
              QString("在资料库 Papers 中搜索。my papers\n包含如下目录：\n%1/x\n%1/y").arg(docs));
    EXPECT_EQ(dirs->itemData(3, kComboRemoteRole).toString(), "127.0.0.1:1");
    EXPECT_EQ(dirs->itemData(5, kComboHistoryRole).toInt(), 1);
    EXPECT_EQ(dirs->itemData(7, kComboCustomRole).toInt(), 1);
    EXPECT_EQ(dirs->currentText(), "/older");

    auto* patterns = Child<QComboBox>("m_comboPattern");
    EXPECT_EQ(TextsOf(patterns).mid(0, 2), QStringList({"alpha", "beta"}));
    EXPECT_EQ(patterns->itemData(2, kComboCustomRole).toInt(), 1);
    EXPECT_EQ(patterns->currentText(), "gamma");
    EXPECT_EQ(ValuesOf(Child<QComboBox>("m_comboName")), QStringList({"*", "*.txt", ""}));

    auto* exts = Child<QCheckableComboBox>("m_comboExt");
    const QStringList extValues = ValuesOf(exts);
    EXPECT_EQ(extValues.first(), "*");
    EXPECT_TRUE(extValues.contains(".txt"));
    EXPECT_TRUE(extValues.contains(".md"));
    EXPECT_EQ(exts->itemData(exts->count() - 1, kComboActionRole).toInt(), 1);
    EXPECT_EQ(exts->itemCheckState(0), Qt::Unchecked);
    EXPECT_EQ(exts->itemCheckState(1), Qt::Checked);

    // A stored type 0 is not offered: the window searches in type 2.
    EXPECT_EQ(Child<QComboBox>("m_comboSearchType")->currentData().toInt(), 2);
    EXPECT_FALSE(Child<QWidget>("m_widgetFilter")->isHidden());

    // The programming interface serves the loaded indexes.
    const QJsonObject answer = HttpSearch("alpha", docs);
    EXPECT_EQ(answer.value("errno").toInt(-1), 0);
    EXPECT_EQ(answer.value("data").toObject().value("output").toObject().value("count").toInt(), 1);
    QApplication::processEvents();
    EXPECT_FALSE(sxtest::SaveScreenshot(&gui, kSuite, "window-loaded").isNull());
}

TEST_F(WindowLoadingTest, WithoutRememberedInputsTheBoxesHoldTheirFixedEntries) {
    AddVolume("docs", {{"a.txt", "alpha"}});
    CSXGUI& gui = LoadGui();
    EXPECT_EQ(gui.FixedDirItems(), 3);
    EXPECT_EQ(Child<QComboBox>("m_comboDir")->count(), 3);
    EXPECT_EQ(Child<QComboBox>("m_comboPattern")->count(), 0);
    EXPECT_EQ(ValuesOf(Child<QComboBox>("m_comboName")), QStringList({"*"}));
    EXPECT_EQ(Child<QCheckableComboBox>("m_comboExt")->itemCheckState(0), Qt::Checked);
    EXPECT_TRUE(Child<QWidget>("m_widgetFilter")->isHidden());
    EXPECT_EQ(Child<QComboBox>("m_comboSearchType")->currentData().toInt(), 2);
}

// Network shares get the network icon whatever the type's case; a volume's value
// ends with a separator unless it is the root.
TEST(DirBoxFillerTest, VolumeKindsAndValues) {
    const struct {
        const char* fsType;
        bool network;
    } types[] = {{"cifs", true},  {"CIFS", true},  {"SmbFs", true}, {"NFS", true},
                 {"ext4", false}, {"nfs4", false}, {"", false}};
    for (const auto& t : types) {
        EXPECT_EQ(CDirBoxFiller::IsNetworkFileSystem(t.fsType), t.network) << t.fsType;
    }
    EXPECT_EQ(CDirBoxFiller::VolumeValue("/"), "/");
    EXPECT_EQ(CDirBoxFiller::VolumeValue("/media/usb"), "/media/usb/");
    EXPECT_EQ(CDirBoxFiller::VolumeValue("/media/usb/"), "/media/usb/");
}

// A rebuild waits only while the user works with the box: its list is open or
// it has the focus. Once the user has left it, the held rebuild runs.
TEST_F(WindowLoadingTest, BoxRebuildsWaitOnlyWhileTheUserWorksWithTheBox) {
    enum Busy { kFree, kPopupOpen, kEditFocus, kEmptyWithFocus };
    const struct {
        const char* name;
        Busy busy;
        bool rebuiltAtOnce;
    } cases[] = {{"free", kFree, true},
                 {"list open", kPopupOpen, false},
                 {"focus in the edit", kEditFocus, false},
                 {"empty box with focus", kEmptyWithFocus, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* box = new QComboBox(&host);
        box->setEditable(true);
        new QLineEdit(&host);  // somewhere else for the focus to go
        if (c.busy != kEmptyWithFocus) {
            box->addItems({"one", "two"});
        }
        host.show();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(WaitUntil([&host] { return host.isActiveWindow(); }));
        if (c.busy == kFree) {
            host.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)->setFocus();
        } else if (c.busy == kPopupOpen) {
            box->showPopup();
        } else if (c.busy != kFree) {
            box->lineEdit()->setFocus();
            ASSERT_TRUE(WaitUntil([box] { return box->lineEdit()->hasFocus(); }));
        }
        int rebuilds = 0;
        CBoxReloadGate gate(box, [&rebuilds] { ++rebuilds; });
        EXPECT_EQ(gate.Request(), c.rebuiltAtOnce);
        EXPECT_EQ(rebuilds, c.rebuiltAtOnce ? 1 : 0);
        EXPECT_EQ(gate.IsHeld(), !c.rebuiltAtOnce);
        if (c.rebuiltAtOnce) {
            continue;
        }
        EXPECT_FALSE(gate.Request());  // folded into the held one
        box->hidePopup();
        host.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)->setFocus();
        ASSERT_TRUE(WaitUntil([&rebuilds] { return rebuilds == 1; }));
        EXPECT_FALSE(gate.IsHeld());
    }
}

// The extension box follows the set of extensions with files: a swap of equal
// count is a change, an unchanged set touches nothing, a type whose files are gone
// leaves together with the groups, which come back from the full list.
TEST_F(WindowLoadingTest, ExtensionBoxFollowsTheSetOfTypesWithFiles) {
    QCheckableComboBox box;
    CExtBoxFiller filler(&box);
    // Two groups of two: word-processing documents and spreadsheets.
    const QStringList all = {".doc", ".docx", ".xls", ".xlsx"};
    const struct {
        const char* name;
        QStringList kept;
        bool changed;
    } steps[] = {{"first", {".doc", ".xls"}, true},
                 {"same set", {".xls", ".doc"}, false},
                 {"swap of equal count", {".doc", ".xlsx"}, true},
                 {"files gone", {".xlsx"}, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(filler.Apply(all, step.kept), step.changed);
        const QStringList values = ValuesOf(&box);
        EXPECT_EQ(values.first(), "*");
        EXPECT_EQ(box.itemData(box.count() - 1, kComboActionRole).toInt(), 1);
        for (const QString& ext : all) {
            EXPECT_EQ(values.contains(ext), step.kept.contains(ext)) << ext.toStdString();
        }
        // Both groups stay, built from the full list.
        EXPECT_EQ(values.filter(";").size(), 2) << values.join(' ').toStdString();
    }
    EXPECT_EQ(box.itemCheckState(0), Qt::Checked);
}

// A changed index (the status bar's relay signal) reopens the indexes and
// rebuilds the folder box, which then lists a new volume.
TEST_F(WindowLoadingTest, IndexChangeRebuildsTheFolderBox) {
    AddVolume("docs", {{"a.txt", "alpha"}});
    CSXGUI& gui = LoadGui();
    auto* dirs = Child<QComboBox>("m_comboDir");
    ASSERT_EQ(dirs->count(), 3);
    const QString more = AddVolume("more", {{"b.txt", "beta"}});
    emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    ASSERT_TRUE(WaitUntil([dirs] { return dirs->count() == 4; }));
    EXPECT_EQ(dirs->itemData(3, kComboFilterRole).toString(), QDir::toNativeSeparators(more) + "/");
    EXPECT_EQ(gui.FixedDirItems(), 4);
}

// The status bar tells the loading's end, then the finished search's count and
// time, which comes back when a passing message clears.
TEST_F(WindowLoadingTest, StatusTextsFollowLoadingAndTheFinishedSearch) {
    AddVolume("docs", {{"a.txt", "alpha words"}, {"b.txt", "alpha again"}});
    CSXGUI& gui = MakeGui();
    QStringList shown;
    QObject::connect(gui.statusBar(), &QStatusBar::messageChanged,
                     [&shown](const QString& text) { shown << text; });
    gui.StartLoading();
    ASSERT_TRUE(WaitUntil([&gui] { return gui.IsIndexLoaded(); }));
    // The service does not run and was not started: the index is what it is.
    ASSERT_TRUE(WaitUntil([&gui] { return gui.statusBar()->currentMessage() == "⟦1111⟧"; }));
    EXPECT_TRUE(shown.contains("⟦1106⟧")) << shown.join(' ').toStdString();
    CSearchMgr::Instance()->Search("alpha", "*", "*", "*", SEARCH_PHRASE, false);
    auto* list = gui.findChild<CTreeWidget*>();
    ASSERT_TRUE(WaitUntil([list] { return list->isSortingEnabled(); }));
    EXPECT_EQ(list->topLevelItemCount(), 2);
    const QString done = gui.statusBar()->currentMessage();
    EXPECT_TRUE(done.startsWith("⟦111")) << done.toStdString();
    gui.statusBar()->showMessage("passing");
    gui.statusBar()->clearMessage();
    EXPECT_EQ(gui.statusBar()->currentMessage(), done);
}

// A message the user silences stays silent, also in a new window over the same
// data root; a forced one always shows; the relay closes the box of its text.
TEST_F(WindowLoadingTest, MessagesShowCloseAndStaySilencedAcrossWindows) {
    CSXGUI& gui = MakeGui();
    m_onBox = [this](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        if (message->checkBox() != nullptr) {
            EXPECT_EQ(message->checkBox()->text(), "⟦1137⟧");
            EXPECT_FALSE(sxtest::SaveScreenshot(box, kSuite, "message-box").isNull());
            message->checkBox()->setChecked(true);
        }
    };
    ShowMessage(1393, false);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().last().textIds, QStringList({"1100", "1393"}));
    ShowMessage(1393, false);
    EXPECT_EQ(Messages().size(), 1);
    ShowMessage(1393, true);
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages().last().textIds, QStringList({"1100", "1393"}));

    m_gui.reset();
    MakeGui();
    ShowMessage(1393, false);
    EXPECT_EQ(Messages().size(), 2);
    // Another message still shows; the relay closes it by its id only.
    m_onBox = [this](QWidget* box) {
        QApplication::setActiveWindow(box);
        m_gui->MsgLoop()->CloseMsgBox(1250);
        EXPECT_TRUE(box->isVisible());
        m_gui->MsgLoop()->CloseMsgBox(1249);
        EXPECT_FALSE(box->isVisible());
    };
    ShowMessage(1249, false);
    ASSERT_EQ(Messages().size(), 3);
    EXPECT_EQ(Messages().last().textIds.mid(0, 2), QStringList({"1100", "1249"}));
    (void)gui;
}

// Started hidden, the forced message that the service cannot be installed is
// held and shown once the window appears, and so are the other forced messages
// and those of the global relay (a full disk); other messages are dropped.
TEST_F(WindowLoadingTest, ForcedMessagesOfAHiddenStartShowWhenTheWindowAppears) {
    QFile::remove(UnitFilePath(IndexServiceName()));
    AddVolume("docs", {{"a.txt", "alpha"}});
    CSXGUI& gui = LoadGui(true);
    ShowMessage(1249, false);
    ShowMessage(1250, true);
    emit CMsgLoopGlobal::Instance()->msgShowMsgBox(1473, {"/data"});
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(gui.isHidden());
    gui.ShowWindow();
    ASSERT_TRUE(WaitUntil([this] { return Messages().size() == 3; }));
    QList<QStringList> shown;
    for (const auto& record : Messages()) {
        shown << record.textIds;
    }
    EXPECT_TRUE(shown.contains(QStringList({"1012", "1013"})));
    EXPECT_TRUE(shown.contains(QStringList({"1100", "1250"})));
    EXPECT_TRUE(shown.contains(QStringList({"1100", "1473"})));
    // The start question is not asked of a hidden start.
    EXPECT_EQ(m_driver->Records().size(), 3);
}

// A held message that no longer holds when the window appears (the index was
// being created, and loading closed that message once it was done) is not shown;
// the others come one box after another, also when the window system shows the
// window a second time while the first box is up.
TEST_F(WindowLoadingTest, AHeldMessageClosedBeforeTheWindowAppearsIsNotShown) {
    AddVolume("docs", {{"a.txt", "alpha"}});
    CSXGUI& gui = LoadGui(true);
    int mostOpen = 0;
    m_onBox = [&mostOpen](QWidget*) {
        int open = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            open += qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible() ? 1 : 0;
        }
        mostOpen = std::max(mostOpen, open);
    };
    for (const qint32 id : {1249, 1390, 1393}) {
        ShowMessage(id, true);
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(&gui, "onCloseMsgBox", Q_ARG(qint32, 1249)));
    gui.ShowWindow();
    QShowEvent again;
    QApplication::sendEvent(&gui, &again);
    ASSERT_TRUE(WaitUntil([this] { return Messages().size() >= 2; }));
    EXPECT_EQ(Messages().at(0).textIds, QStringList({"1100", "1390"}));
    EXPECT_EQ(Messages().at(1).textIds, QStringList({"1100", "1393"}));
    EXPECT_EQ(mostOpen, 1);
}

// Indexing that ends before a window started for the tray appears takes back what
// said it was under way: its held box is not shown and the status bar says the
// index is ready. Other held boxes, and a status text of another kind, stay.
TEST_F(WindowLoadingTest, TheEndOfIndexingTakesBackItsHeldBoxAndStatusText) {
    AddVolume("docs", {{"a.txt", "alpha"}});
    CSXGUI& gui = LoadGui(true);
    ShowMessage(1250, true);
    ShowMessage(1393, true);
    gui.SetStatusbar({kTextIndexSyncing, {}});
    ASSERT_TRUE(WaitUntil([&gui] { return gui.statusBar()->currentMessage() == "⟦1110⟧"; }));
    emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    EXPECT_EQ(gui.statusBar()->currentMessage(), "⟦1111⟧");
    gui.ShowWindow();
    ASSERT_TRUE(WaitUntil([this] { return !Messages().isEmpty(); }));
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().first().textIds, QStringList({"1100", "1393"}));
    gui.statusBar()->showMessage("3 rows");
    emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    EXPECT_EQ(gui.statusBar()->currentMessage(), "3 rows");
}

// A box the user has before him stays when indexing ends meanwhile.
TEST_F(WindowLoadingTest, AnOpenSyncingBoxStaysWhenIndexingEnds) {
    CSXGUI& gui = LoadGui();
    bool stayed = false;
    m_onBox = [&stayed](QWidget* box) {
        QApplication::setActiveWindow(box);
        emit CMsgLoopGlobal::Instance()->msgIndexChanged();
        stayed = box->isVisible();
    };
    ShowMessage(1250, true);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages().first().textIds, QStringList({"1100", "1250"}));
    EXPECT_TRUE(stayed);
    (void)gui;
}

TEST_F(WindowLoadingTest, ShownStartReportsAServiceThatCannotBeInstalled) {
    QFile::remove(UnitFilePath(IndexServiceName()));
    LoadGui();
    ASSERT_TRUE(WaitUntil([this] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages().first().textIds, QStringList({"1012", "1013"}));
}

// Closing quits: the window goes with every loading and search thread ended,
// whether the indexes are still loading or a search is running.
TEST_F(WindowLoadingTest, ClosingWhileTheIndexesLoadEndsTheLoadingThread) {
    for (int i = 0; i < 4; ++i) {
        AddVolume(QString("docs%1").arg(i), {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    }
    CSXGUI& gui = MakeGui();
    gui.StartLoading();
    EXPECT_TRUE(gui.close());
    EXPECT_FALSE(gui.isVisible());
    m_gui.reset();
    EXPECT_TRUE(SearchThreadsEnd()) << ThreadNames().join(' ').toStdString();
}

TEST_F(WindowLoadingTest, ClosingWhileASearchRunsEndsTheSearchThreads) {
    sxtest::Docs docs;
    for (int i = 0; i < 300; ++i) {
        docs.append({QString("doc%1.txt").arg(i), QString("alpha beta gamma %1").arg(i)});
    }
    AddVolume("many", docs);
    AddVolume("more", docs);
    CSXGUI& gui = LoadGui();
    CSearchMgr::Instance()->Search("alpha", "*", "*", "*", SEARCH_REGEX, false);
    EXPECT_TRUE(gui.close());
    m_gui.reset();
    EXPECT_TRUE(SearchThreadsEnd()) << ThreadNames().join(' ').toStdString();
}

}  // namespace
