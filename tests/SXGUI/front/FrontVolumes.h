// Fixture of the search manager's tests: volumes that are folders of the test,
// each with a real index written by the index writer from documents made in the
// test, handed to the manager through the rule manager's volume source (the
// device name of a test volume is its folder's path). The settings store counts
// one file already, so the manager loads without touching any index service, and
// the service program is a name no process has. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "FrontDoubles.h"
#include "front/MsgLoop.h"
#include "front/SearchMgr.h"

namespace sxtest {

using Docs = QList<QPair<QString, QString>>;

// One archive level of a document: the name of its container (empty on disk).
struct MemberDoc {
    QString name;
    QString text;
    QString container;
    int item = 0;
};

class FrontVolumesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new volume folder with an index of docs (name in the volume -> text).
    QString AddVolume(const QString& name, const Docs& docs);
    // The same with archive members (not written to disk).
    QString AddVolumeWithMembers(const QString& name, const QList<MemberDoc>& docs);
    // A volume folder without any index.
    QString AddBareVolume(const QString& name);
    // Lets device's volume be mounted at root ("/" for the tests of short folders).
    void MountAt(const QString& device, const QString& root);
    // Makes the manager and runs its loading to the end.
    CSearchMgr& StartManager();
    // Runs one window search to its end; the ui is cleared first.
    void SearchAndWait(const QString& pattern, const QString& dir);
    qint64 IdOf(const QString& volume, const QString& name) const;
    QStringList NamesOf(const QSet<qint64>& ids) const;

    QString m_indexDir;
    QList<QPair<QString, QString>> m_volumes;  // root, device
    QHash<qint64, QString> m_names;            // file id -> name in its volume
    RecordingUi m_ui;
    std::unique_ptr<RecordingWindow> m_window;
    CMsgLoop* m_msgLoop = nullptr;
    std::unique_ptr<CSearchMgr> m_mgr;

private:
    void UseVolumes();
};

}  // namespace sxtest
