// Shared set-up of the index manager tests: a settings store whose ".txt" files are
// indexed everywhere, a test tree below the build folder, and the choice of what
// the manager's pipeline sees: no drive at all, or the tree's drive with the tree
// as the only volume to walk. The manager is released after each test, so a fresh
// one serves the next. Thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include "IndexMgrTestAccess.h"
#include "host/IndexMgr.h"

class IndexMgrFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CIndexMgr* Mgr() { return CIndexMgr::Instance(); }
    CIndexMgrTestAccess Access() { return CIndexMgrTestAccess(*Mgr()); }

    // The pipeline sees no drive and walks no volume.
    void UseNoDrives();
    // The pipeline sees the tree's drive and walks the tree only.
    void UseTree();
    // Starts the manager and waits until its components run.
    bool StartManager();

    QString MakeFile(const QString& relative, const QByteArray& bytes);
    // What the tree's drive index holds: stored paths, removed file ids.
    QSet<QString> IndexedPaths();
    QSet<qint64> RemovedIds();

    QString m_root;
    QString m_drive;
};
