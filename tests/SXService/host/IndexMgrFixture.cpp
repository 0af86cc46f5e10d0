// Shared set-up of the index manager tests (see IndexMgrFixture.h).
#include "IndexMgrFixture.h"

#include <QHash>

#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "indexer/Enumer.h"
#include "indexer/Indexer.h"
#include "indexer/MountedDrives.h"
#include "rules/IndexRule.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"

// Prepares settings, a test tree and a rule for .txt files before the index manager runs, and
// undoes the shared parts afterwards. A test then chooses what the pipeline sees with UseNoDrives
// or UseTree, calls StartManager, and reads the result from the index of the tree's drive.
void IndexMgrFixture::SetUp() {
    InitSettings();
    m_root = sxtest::MakeTempDir("tree");
    m_drive = GetPathDevice(m_root);
    const QString ext = QStringLiteral(".txt");
    AddFileType(ext);
    SetFileTypeStat(ext, 0);
    CIndexRule rule;
    rule.Set(IndexRuleAll, {});
    ASSERT_TRUE(SetFileTypeRule(ext, rule.ToXml()));
    CIndexRuleMgr::Instance()->Reload();
}

void IndexMgrFixture::TearDown() {
    // The manager goes first because its running parts may still use the clock and the two sources
    // that are reset next.
    CIndexMgr::Instance()->Release();
    CIndexMgrTestAccess::SetClock({});
    SetMountedDriveSource({});
    CEnumer::SetVolumeSource({});
}

void IndexMgrFixture::UseNoDrives() {
    SetMountedDriveSource([] { return QStringList(); });
    CEnumer::SetVolumeSource([] { return QList<SRuleVolume>(); });
}

void IndexMgrFixture::UseTree() {
    const QString root = m_root;
    const QString drive = m_drive;
    // The lambdas hold copies, not the fixture, because they stay installed after this method
    // returns.
    SetMountedDriveSource([drive] { return QStringList{drive}; });
    CEnumer::SetVolumeSource([root, drive] { return QList<SRuleVolume>{{root, drive}}; });
}

bool IndexMgrFixture::StartManager() {
    // A failed start returns false at once without waiting.
    return Mgr()->Start() && sxtest::WaitUntil([this] { return Mgr()->IsReady(); });
}

QString IndexMgrFixture::MakeFile(const QString& relative, const QByteArray& bytes) {
    const QString path = m_root + "/" + relative;
    EXPECT_TRUE(sxtest::WriteFile(path, bytes)) << path.toStdString();
    return path;
}

QSet<QString> IndexMgrFixture::IndexedPaths() {
    QHash<qint64, QString> paths;
    CIndexer* indexer = Access().Indexer();
    // Without an indexer or an index for the drive, the result is an empty set.
    const QSharedPointer<CIndex> index = indexer ? indexer->GetIndex(m_drive) : nullptr;
    if (index) {
        index->LoadPaths(paths);
    }
    // Both iterators must come from one list; two calls of values() would give two different ones.
    const QList<QString> values = paths.values();
    return QSet<QString>(values.begin(), values.end());
}

QSet<qint64> IndexMgrFixture::RemovedIds() {
    QSet<qint64> ids;
    CIndexer* indexer = Access().Indexer();
    const QSharedPointer<CIndex> index = indexer ? indexer->GetIndex(m_drive) : nullptr;
    if (index) {
        index->LoadRemovedIds(ids);
    }
    return ids;
}
