// The per-user index status block: a small POSIX shared-memory object through
// which the index service and the search program share the state of indexing,
// and CIndexStat, the handle to it. Most users make a handle on their stack, read
// or write a few words and drop it; nothing here takes a lock (every field is a
// naturally aligned word written whole). Any thread.
//
// Object name (no leading slash, so it lies in /dev/shm): "SX_SMT_INDEX." followed
// by the account name of the real user id, or that uid in decimal when it has no
// account; kinds 1 and 2 use "SX_SMT_NDIHELPER" and "SX_SMT_CMN". The environment
// variable SX_INDEX_STAT_NAME, when set to a name without "/", replaces the whole
// name of the kind-0 block; it is read once per process (tests use it to keep away
// from a real installation's block).
//
// Layout of kind 0 (4096 bytes, native little-endian, bytes 32..4095 zero):
//   0 int32 nState       2 indexing in progress, 4 all indexed
//   4 int32 nSubmitted   files handed to the indexer
//   8 int32 nIndexed     files indexed
//  12 int32 nRenewState  2 a renew is running, 4 none running
//  16 int32 nRenewCount  renew generation, +1 whenever the last running renew ends
//  20 int32 nPercent     progress, 0..100
//  24 int64 nRemain      bytes still to index
//  32 int32 nRulesMissing 1 while the index rules cannot be read from the settings
//                        store (nothing new is indexed, nothing removed), else 0
// A new block starts with nState 4 and nRenewState 4, every other word 0.
//
// The object is created 0600 and exclusively, and is used only when fstat shows
// it is ours and at least as large as the block: a shorter object is never mapped
// (touching beyond its end would raise SIGBUS) and a foreign one is never trusted.
// Whenever the block cannot be shared the handle works on a private zero-filled
// buffer of the same size (writes are lost, reads see zeros) and IsMapped is false.
// The object is never removed.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

enum IndexStatKind { IndexStatKindIndex = 0, IndexStatKindNdiHelper = 1, IndexStatKindCommon = 2 };

enum IndexStatState : qint32 { IndexStatWorking = 2, IndexStatDone = 4 };

struct IndexStatBlock {
    qint32 nState;
    qint32 nSubmitted;
    qint32 nIndexed;
    qint32 nRenewState;
    qint32 nRenewCount;
    qint32 nPercent;
    qint64 nRemain;
    qint32 nRulesMissing;
};
static_assert(sizeof(IndexStatBlock) == 40, "the block's words fill bytes 0..35, padded to 40");

class CIndexStat {
public:
    // Chooses name and size by kind and opens or creates the block.
    explicit CIndexStat(int kind = IndexStatKindIndex);
    virtual ~CIndexStat();
    CIndexStat(const CIndexStat&) = delete;
    CIndexStat& operator=(const CIndexStat&) = delete;

    // (Re)opens the block, closing what this handle held; true when it is shared.
    bool Open();
    // The block's words, zero-filled first when clear is true; never null.
    qint32* Data(bool clear = false);
    // Data read as the kind-0 layout.
    IndexStatBlock* Block(bool clear = false) {
        return reinterpret_cast<IndexStatBlock*>(Data(clear));
    }
    bool IsMapped() const { return m_bMapped; }
    // Unmaps the block (or frees the private buffer) and closes the descriptor.
    void Close();

    // The object name for kind (see the top of this file).
    static QByteArray BlockName(int kind);
    // The block size in bytes for kind.
    static size_t BlockSize(int kind);

private:
    bool OpenExisting();
    bool CreateNew();
    bool MapShared();
    void UsePrivateBuffer();

    bool m_bMapped = false;
    int m_nKind = IndexStatKindIndex;
    char m_szName[256] = {};
    size_t m_nSize = 0;
    int m_nFd = -1;
    void* m_pData = nullptr;
    std::unique_ptr<char[]> m_pPrivate;
};

// The main window's rule for "update all indexes": a manual synchronisation may
// start when the index service is not running or no renew is running.
bool CanStartManualUpdate(bool serviceRunning, const IndexStatBlock& block);
