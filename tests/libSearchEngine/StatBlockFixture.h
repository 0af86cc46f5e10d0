// Tests of the index status block use a block name of their own test process
// (SX_INDEX_STAT_NAME, which child processes inherit), never the real user's
// block, and remove that object when they end.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>

#include "ChildProcess.h"
#include "store/IndexStat.h"

class StatBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        // A child process inherits its parent's name and leaves the object alone.
        const QByteArray own = "SX_SMT_INDEX.sxtest-" + QByteArray::number(getpid());
        if (qEnvironmentVariableIsEmpty("SX_INDEX_STAT_NAME")) {
            qputenv("SX_INDEX_STAT_NAME", own);
        }
        m_name = qgetenv("SX_INDEX_STAT_NAME");
        m_bOwner = m_name == own;
        ASSERT_EQ(CIndexStat::BlockName(IndexStatKindIndex), m_name);
        if (m_bOwner) {
            shm_unlink(m_name.constData());
        }
    }

    void TearDown() override {
        if (m_bOwner) {
            shm_unlink(m_name.constData());
        }
    }

    // The object's path in the shared-memory folder.
    QByteArray ShmPath() const { return "/dev/shm/" + m_name; }

    bool m_bOwner = false;
    QByteArray m_name;
};
