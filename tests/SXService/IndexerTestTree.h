// Shared set-up of the indexer tests that use the real index store: a settings
// store whose ".txt" and ".zip" types are indexed everywhere, the test tree's
// drive as the only mounted drive (tests add others), an indexer, and helpers to
// make files and zip archives (written by python3's zipfile) and to read what the
// drive's index holds. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "indexer/Indexer.h"

class CIndexerTestTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets one stored type's rule (type of IndexRuleType, paths) and reloads the rules.
    static void SetRule(const QString& ext, int type, const QStringList& paths);
    // Writes a file below the tree; returns its path.
    QString MakeFile(const QString& relative, const QByteArray& bytes);
    // Writes a zip of (member name, bytes) entries; returns its path.
    QString MakeZip(const QString& relative,
                    const std::vector<std::pair<QString, QByteArray>>& entries);

    // What the tree's drive index holds: id -> stored path, removed ids, parents.
    QHash<qint64, QString> IndexPaths();
    QSet<qint64> RemovedIds();
    QHash<qint64, qint64> IndexParents();
    // Waits until the index holds exactly these paths (any order).
    bool WaitForPaths(const QStringList& expected, int timeoutMs = 20000);

    QString m_root;   // the test tree
    QString m_drive;  // its drive key
    QStringList m_drives;
    std::unique_ptr<CIndexer> m_indexer;
};
