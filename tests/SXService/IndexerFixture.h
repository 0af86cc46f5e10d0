// Helpers for tests of the indexer with real index databases: settings, a host
// thread standing in for the index manager's thread (indexes are made and
// destroyed on it), a volume folder with real files, and documents whose text is
// known. Thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <QSharedPointer>
#include <QString>
#include <boost/shared_ptr.hpp>
#include <memory>

#include "DocFile.h"
#include "indexer/Indexer.h"
#include "store/Index.h"
#include "store/IndexHostThread.h"

namespace sxtest {

class IndexerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An opened index of drive in the index folder, owned by the caller, destroyed
    // on the host thread.
    QSharedPointer<CIndex> MakeIndex(const QString& drive, IIndexCallBack* callback);
    // Writes name (with text) in the volume and returns its document.
    boost::shared_ptr<CDocFile> MakeDoc(const QString& name, const QString& text,
                                        qint64 modifyTime = 1700000000);
    // The file stats the index of drive holds, read through a fresh index object.
    QHash<qint64, FileStat> StatsOf(const QSharedPointer<CIndex>& index);

    std::unique_ptr<CIndexHostThread> m_host;
    QString m_volume;
    QString m_indexDir;
};

}  // namespace sxtest
