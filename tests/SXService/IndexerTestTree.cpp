// Shared set-up of the indexer tests (see IndexerTestTree.h).
#include "IndexerTestTree.h"
#include "ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "indexer/MountedDrives.h"
#include "rules/IndexRule.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"

namespace {

// Writes argv[1] as a zip; each further argument is "member name<TAB>source file".
// Member names are stored as given ("../x" and "/x" included) with a fixed date,
// their data deflated as zip tools do.
constexpr char kZipScript[] = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for spec in sys.argv[2:]:
        name, src = spec.split('\t', 1)
        with open(src, 'rb') as f:
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 5)), f.read(),
                      zipfile.ZIP_DEFLATED)
)";

}  // namespace

// The order matters: the settings store comes first because the types and rules are written to it,
// and the indexer is built last, when the drive source and rules are in place. Loading indexes and
// calling Start are left to the tests.
void CIndexerTestTree::SetUp() {
    // The settings store, the rule manager and the drive source are process-wide.
    SX_RUN_IN_OWN_PROCESS();
    InitSettings();
    m_root = sxtest::MakeTempDir("tree");
    m_drive = GetPathDevice(m_root);
    m_drives = QStringList{m_drive};
    // The source reads m_drives each time it is asked, so a test can add drives later. It captures
    // this fixture, which is why TearDown has to replace it.
    SetMountedDriveSource([this] { return m_drives; });
    for (const QString& ext : {QStringLiteral(".txt"), QStringLiteral(".zip")}) {
        AddFileType(ext);
        SetFileTypeStat(ext, 0);
        SetRule(ext, IndexRuleAll, {});
    }
    m_indexer.reset(new CIndexer());
}

void CIndexerTestTree::TearDown() {
    // The indexer goes first, so nothing of it is still running when the drive source is taken
    // away.
    m_indexer.reset();
    SetMountedDriveSource({});
}

// A failed ASSERT leaves only this helper, not the calling test, and the reload is then skipped.
// The reload is needed because the rule manager works from rules it has already loaded.
void CIndexerTestTree::SetRule(const QString& ext, int type, const QStringList& paths) {
    CIndexRule rule;
    rule.Set(type, paths);
    ASSERT_TRUE(SetFileTypeRule(ext, rule.ToXml()));
    CIndexRuleMgr::Instance()->Reload();
}

QString CIndexerTestTree::MakeFile(const QString& relative, const QByteArray& bytes) {
    const QString path = m_root + "/" + relative;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The path
    // is therefore returned even when the write failed.
    EXPECT_TRUE(sxtest::WriteFile(path, bytes)) << path.toStdString();
    return path;
}

// Each entry's bytes go to a source file named by a running number, so member names such as "../x"
// or repeated ones never become paths on disk. The first entry "a/b.txt" is passed as "a/b.txt", a
// tab and the path of file 0. The script splits at the first tab, so a member name must not
// contain one.
QString CIndexerTestTree::MakeZip(const QString& relative,
                                  const std::vector<std::pair<QString, QByteArray>>& entries) {
    const QString sources = sxtest::MakeTempDir("zipsrc");
    const QString path = m_root + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{"-c", kZipScript, path};
    int n = 0;
    for (const auto& entry : entries) {
        const QString source = sources + "/" + QString::number(n++);
        EXPECT_TRUE(sxtest::WriteFile(source, entry.second));
        args << entry.first + "\t" + source;
    }
    QProcess python;
    python.start("python3", args);
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Only after python has ended, since the script reads these files while it writes the archive.
    QDir(sources).removeRecursively();
    return path;
}

// With no index for the drive the result is empty, the same as for an index without files.
// RemovedIds and IndexParents behave likewise.
QHash<qint64, QString> CIndexerTestTree::IndexPaths() {
    QHash<qint64, QString> paths;
    const QSharedPointer<CIndex> index = m_indexer->GetIndex(m_drive);
    if (index) {
        index->LoadPaths(paths);
    }
    return paths;
}

QSet<qint64> CIndexerTestTree::RemovedIds() {
    QSet<qint64> ids;
    const QSharedPointer<CIndex> index = m_indexer->GetIndex(m_drive);
    if (index) {
        index->LoadRemovedIds(ids);
    }
    return ids;
}

QHash<qint64, qint64> CIndexerTestTree::IndexParents() {
    QHash<qint64, qint64> parents;
    const QSharedPointer<CIndex> index = m_indexer->GetIndex(m_drive);
    if (index) {
        index->LoadParents(parents);
    }
    return parents;
}

// A hash gives its values in no fixed order, so both lists are sorted before they are compared.
// The match must be exact: one extra path in the index keeps the wait going until it times out and
// returns false.
bool CIndexerTestTree::WaitForPaths(const QStringList& expected, int timeoutMs) {
    QStringList wanted = expected;
    std::sort(wanted.begin(), wanted.end());
    return sxtest::WaitUntil(
        [&] {
            QStringList held = IndexPaths().values();
            std::sort(held.begin(), held.end());
            return held == wanted;
        },
        timeoutMs);
}
