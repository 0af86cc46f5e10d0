// Index writer test helpers; see the header.
#include "IndexWriterFixture.h"

#include <QFileInfo>

#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"

namespace sxtest {

namespace {

// Bound of a hold inside the callback, so a broken test cannot hang.
constexpr int kHoldLimitMs = 30000;

}  // namespace

// The hold flag is taken and cleared under the lock, so one HoldNextTry holds one call. The wait
// itself comes after the lock is released; otherwise Calls() would block for as long as the merge
// is held.
bool RecordingCallBack::TryMergeIdx(const QString& index) {
    bool hold = false;
    {
        QMutexLocker locker(&m_mutex);
        m_calls << "try " + index;
        hold = m_hold;
        m_hold = false;
    }
    if (hold) {
        m_entered.release();
        // The result is ignored: after the limit the call goes on as if it had been released.
        m_release.tryAcquire(1, kHoldLimitMs);
    }
    // Read after the hold, so a RefuseTries made while the call is held already decides this
    // call's answer.
    return !m_refuse;
}

bool RecordingCallBack::FinishMergeIdx(const QString& index) {
    QMutexLocker locker(&m_mutex);
    m_calls << "finish " + index;
    return true;
}

QStringList RecordingCallBack::Calls() {
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

void IndexWriterTest::SetUp() {
    InitSettings();
    m_volume = MakeTempDir("volume");
    m_indexDir = MakeTempDir("index");
}

// Without this, the unique_ptr would destroy a remaining index on the test thread, not on the host
// thread that made it.
void IndexWriterTest::TearDown() {
    DestroyIndex();
}

// Any earlier index is destroyed first, so two writers of this fixture never have the same index
// file at once. References returned by earlier calls are invalid from then on.
CIndex& IndexWriterTest::MakeIndex() {
    DestroyIndex();
    EXPECT_TRUE(m_host.Invoke(
        [this]() { m_index = std::make_unique<CIndex>(m_volume, m_indexDir, &m_callback); }));
    return *m_index;
}

// Does nothing when there is no index, so a test may call it itself before MakeIndex or TearDown
// does.
void IndexWriterTest::DestroyIndex() {
    if (m_index) {
        EXPECT_TRUE(m_host.Invoke([this]() { m_index.reset(); }));
    }
}

QString IndexWriterTest::IndexFile() const {
    return MakeIndexFilePath(m_indexDir, MakeIndexName(m_volume));
}

QString IndexWriterTest::PathOf(const QString& name) const {
    return m_volume + "/" + name;
}

// A containerId of 0 means a file on disk, so its bytes are written first; with another value the
// document exists only in memory. A failed write is recorded but does not stop the function,
// because gtest's ASSERT macros cannot be used in a function that returns a value.
boost::shared_ptr<CDocFile> IndexWriterTest::MakeDoc(const QString& name, const QString& text,
                                                     qint64 modifyTime, qint64 containerId,
                                                     int item) {
    const QString path = PathOf(name);
    if (containerId == 0) {
        EXPECT_TRUE(WriteFile(path, text.toUtf8())) << path.toStdString();
    }
    CDocFile::Fields fields;
    fields.path = path;
    fields.text = text;
    fields.modifyTime = modifyTime;
    // The size is counted in UTF-8 bytes, as the file is written, not in characters: "é" counts as
    // 2.
    fields.size = text.toUtf8().size();
    fields.containerId = containerId;
    fields.archiveIndex = item;
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}

QStringList IndexWriterTest::Match(const QString& expression) const {
    return MatchIn(IndexFile(), expression);
}

int IndexWriterTest::DocumentCount() const {
    return CountIn(IndexFile());
}

QString IndexWriterTest::IntegrityCheck() const {
    return IntegrityOf(IndexFile());
}

// Returns a null string when the id has no row in FileExt.
QString IndexWriterTest::ExtOf(qint64 fileId) const {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, IndexFile(), true, false);
    CIdxSQLite3Statement query = db.PrepareStatement("SELECT ext FROM FileExt WHERE id = ?1");
    query.Bind(1, fileId);
    CIdxSQLite3Query row = query.Query();
    return row.IsDone() ? QString() : QString::fromUtf8(row.TextValue(0));
}

// Runs a full-text expression and maps each hit's docid to its path through FileStat. The order is
// that of the full paths, but only the last part is returned, so files of the same name in
// different folders appear as repeated entries, and the list need not be sorted by name.
QStringList MatchIn(const QString& indexFile, const QString& expression) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, indexFile, true, false);
    CIdxSQLite3Statement match = db.PrepareStatement(
        "SELECT s.path FROM FileText t JOIN FileStat s ON s.id = t.docid "
        "WHERE FileText MATCH ?1 ORDER BY s.path");
    match.Bind(1, expression);
    QStringList paths;
    for (CIdxSQLite3Query query = match.Query(); !query.IsDone(); query.Step()) {
        paths << QFileInfo(QString::fromUtf8(query.TextValue(0))).fileName();
    }
    return paths;
}

int CountIn(const QString& indexFile) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, indexFile, true, false);
    return db.Query("SELECT count(*) FROM FileStat").IntValue(0);
}

// SQLite answers the single row "ok" when it finds no problem. Otherwise there may be several
// rows, of which only the first is returned.
QString IntegrityOf(const QString& indexFile) {
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, indexFile, true, false);
    return QString::fromUtf8(db.Query("PRAGMA integrity_check").TextValue(0));
}

}  // namespace sxtest
