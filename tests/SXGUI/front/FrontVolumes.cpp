// Fixture of the search manager's tests; see the header.
#include "FrontVolumes.h"

#include <QFileInfo>

#include "DocFile.h"
#include "IndexWriterFixture.h"
#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/Index.h"
#include "store/IndexHostThread.h"

namespace sxtest {

namespace {

// Goes into SX_SERVICE_PROGRAM only when that variable is unset or empty, so a value given from
// outside the test process wins.
constexpr char kNoServiceProgram[] = "/nonexistent/sxgui-test-service";

// Size is counted in UTF-8 bytes, not in QString characters: a text of two Chinese characters has
// size 6. The item number also shifts the modify time, so item 2 gets 1700000002 and members of
// one archive can be told apart by time. A containerId of 0 stands for a document on disk.
boost::shared_ptr<CDocFile> MakeMember(const QString& path, const MemberDoc& doc,
                                       qint64 containerId) {
    CDocFile::Fields fields;
    fields.path = path;
    fields.text = doc.text;
    fields.modifyTime = 1700000000 + doc.item;
    fields.size = doc.text.toUtf8().size();
    fields.containerId = containerId;
    fields.archiveIndex = doc.item;
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}

}  // namespace

void FrontVolumesTest::SetUp() {
    if (qEnvironmentVariableIsEmpty("SX_SERVICE_PROGRAM")) {
        qputenv("SX_SERVICE_PROGRAM", kNoServiceProgram);
    }
    InitSettings();
    m_indexDir = MakeTempDir("index");
    ASSERT_TRUE(SetSettingValue(kSettingIndexDir, m_indexDir));
    AddFileType(".txt");
    ASSERT_TRUE(SetFileTypeTotal(".txt", 1));
    m_window = std::make_unique<RecordingWindow>();
    m_msgLoop = new CMsgLoop(m_window.get(), &m_ui);
}

// The manager goes first because it was started with the message loop, which was built on m_window
// and m_ui. The volume source belongs to the whole process, so it is emptied and the rules
// reloaded, or the next test would still see these folders.
void FrontVolumesTest::TearDown() {
    m_mgr.reset();
    m_window.reset();
    CIndexRuleMgr::SetVolumeSource({});
    CSingleton<CIndexRuleMgr>::Instance()->Reload();
    ReleaseSettings();
}

void FrontVolumesTest::UseVolumes() {
    // Both callbacks hold this copy, so a later change to m_volumes has no effect until UseVolumes
    // runs again.
    const QList<QPair<QString, QString>> volumes = m_volumes;
    SRuleVolumeSource source;
    source.mountedVolumes = [volumes] {
        QList<SRuleVolume> list;
        for (const auto& volume : volumes) {
            list.append({volume.first, volume.second});
        }
        return list;
    };
    // The deepest mount point holding the path, as the system answers.
    source.pathDevice = [volumes](const QString& path) {
        QString device = QStringLiteral("/dev/not-a-test-volume");
        // Starting at -1 lets even the root "/" (length 1) win when nothing deeper matches. With
        // roots "/" and "/tmp/a", the path "/tmp/a/x" goes to the second, as 6 > 1.
        int depth = -1;
        for (const auto& volume : volumes) {
            if (IsPathPrefix(volume.first, path) && volume.first.size() > depth) {
                depth = volume.first.size();
                device = volume.second;
            }
        }
        return device;
    };
    CIndexRuleMgr::SetVolumeSource(source);
    CSingleton<CIndexRuleMgr>::Instance()->Reload();
}

// Only the root changes; the device name stays the folder path the index was created under. An
// unknown device changes no volume.
void FrontVolumesTest::MountAt(const QString& device, const QString& root) {
    for (auto& volume : m_volumes) {
        if (volume.second == device) {
            volume.first = root;
        }
    }
    UseVolumes();
}

QString FrontVolumesTest::AddBareVolume(const QString& name) {
    const QString root = MakeTempDir(name);
    m_volumes.append({root, root});
    UseVolumes();
    return root;
}

QString FrontVolumesTest::AddVolume(const QString& name, const Docs& docs) {
    QList<MemberDoc> members;
    for (const auto& doc : docs) {
        members.append({doc.first, doc.second, QString(), 0});
    }
    return AddVolumeWithMembers(name, members);
}

QString FrontVolumesTest::AddVolumeWithMembers(const QString& name, const QList<MemberDoc>& docs) {
    const QString root = AddBareVolume(name);
    RecordingCallBack owner;
    CIndexHostThread host;
    // Declared after owner and host, which the index needs until it is gone. It is created and
    // destroyed on the host's thread through Invoke, and it is destroyed before the return, so no
    // writer is left when a manager loads the volume.
    std::unique_ptr<CIndex> index;
    EXPECT_TRUE(host.Invoke([&] { index = std::make_unique<CIndex>(root, m_indexDir, &owner); }));
    EXPECT_TRUE(index->Open());
    for (const MemberDoc& doc : docs) {
        const QString path = root + "/" + doc.name;
        if (doc.container.isEmpty()) {
            EXPECT_TRUE(WriteFile(path, doc.text.toUtf8()));
        }
        const qint64 containerId =
            doc.container.isEmpty() ? 0 : CDocFile::MakeFileId(root + "/" + doc.container);
        const auto file = MakeMember(path, doc, containerId);
        m_names.insert(file->GetFileId(), doc.name);
        EXPECT_TRUE(index->AddFile(file, true)) << path.toStdString();
    }
    EXPECT_TRUE(host.Invoke([&] { index.reset(); }));
    return root;
}

CSearchMgr& FrontVolumesTest::StartManager() {
    m_mgr = std::make_unique<CSearchMgr>();
    m_mgr->Start(m_msgLoop);
    // The loading thread asks the window questions through queued calls.
    EXPECT_TRUE(WaitUntil([this] { return m_mgr->isFinished(); }));
    return *m_mgr;
}

void FrontVolumesTest::SearchAndWait(const QString& pattern, const QString& dir) {
    // Without this, a status 0 left from an earlier search would end the wait below at once.
    m_ui.Clear();
    m_mgr->Search(pattern, dir, "*", "*", SEARCH_PHRASE, false);
    EXPECT_TRUE(m_ui.WaitFinished()) << pattern.toStdString() << " in " << dir.toStdString();
}

qint64 FrontVolumesTest::IdOf(const QString& volume, const QString& name) const {
    return CDocFile::MakeFileId(volume + "/" + name);
}

QStringList FrontVolumesTest::NamesOf(const QSet<qint64>& ids) const {
    return SortedNamesOf(m_names, ids);
}

}  // namespace sxtest
