// Fixture of the tests that run the real index service in a data root of the
// test's own: the built sxservice behind short intervals (environment seams), a
// folder "tree" holding hello.txt ("hello service world") as the only indexed
// folder, and a search manager whose loading installs and starts the service
// through its controller. Each test runs in a process of its own (the seams are
// read once) and ends every process of its data root by PID. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "FrontDoubles.h"
#include "front/MsgLoop.h"
#include "front/SearchMgr.h"

namespace sxtest {

class ServiceDataRootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads to the end and returns the log lines written meanwhile.
    QStringList LoadToTheEnd();
    // Whether one window search for word in the tree, run to its end, finds
    // exactly one file.
    bool FindsOneFile(const QString& word);
    // The file of the tree's drive index.
    QString TreeIndexFile() const;

    QString m_tree;
    RecordingUi m_ui;
    std::unique_ptr<RecordingWindow> m_window;
    CMsgLoop* m_msgLoop = nullptr;
    std::unique_ptr<CSearchMgr> m_mgr;
};

}  // namespace sxtest
