// Helpers for tests of the index writer: a volume folder with real files, an
// index folder, a CIndex made, used and destroyed on a host thread that stands in
// for the index manager's thread, a recording owner callback, and a reader that
// sees the index as another connection (the search program's view) does.
#pragma once

#include <gtest/gtest.h>

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <atomic>
#include <boost/shared_ptr.hpp>
#include <memory>

#include "DocFile.h"
#include "store/Index.h"
#include "store/IndexCallBack.h"
#include "store/IndexHostThread.h"

namespace sxtest {

// Records the merge hand-shake; can hold the next TryMergeIdx until released.
class RecordingCallBack : public IIndexCallBack {
public:
    bool IsGuiReady() override { return false; }
    bool TryMergeIdx(const QString& index) override;
    bool FinishMergeIdx(const QString& index) override;

    QStringList Calls();
    // The next TryMergeIdx signals Entered and then waits for Release.
    void HoldNextTry() { m_hold = true; }
    // TryMergeIdx says no from now on, as a search program whose search runs.
    void RefuseTries() { m_refuse = true; }
    QSemaphore m_entered;
    QSemaphore m_release;

private:
    QMutex m_mutex;
    QStringList m_calls;
    bool m_hold = false;
    std::atomic<bool> m_refuse{false};
};

class IndexWriterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the index of the volume folder on the host thread (not opened).
    CIndex& MakeIndex();
    // Destroys it on the host thread (it flushes when it was opened).
    void DestroyIndex();
    CIndex& Index() { return *m_index; }
    QString IndexFile() const;

    // The path of name inside the volume folder.
    QString PathOf(const QString& name) const;
    // Writes the file name in the volume (with text as its bytes) and returns its
    // document; an archive member (container set) is not written to disk.
    boost::shared_ptr<CDocFile> MakeDoc(const QString& name, const QString& text,
                                        qint64 modifyTime = 1700000000, qint64 containerId = 0,
                                        int item = 0);

    // The reader's view (a new read-only connection each call).
    QStringList Match(const QString& expression) const;
    int DocumentCount() const;
    QString IntegrityCheck() const;
    QString ExtOf(qint64 fileId) const;

    QString m_volume;
    QString m_indexDir;
    RecordingCallBack m_callback;
    CIndexHostThread m_host;
    std::unique_ptr<CIndex> m_index;
};

// Reader helpers on any index file.
QStringList MatchIn(const QString& indexFile, const QString& expression);
int CountIn(const QString& indexFile);
QString IntegrityOf(const QString& indexFile);

}  // namespace sxtest
