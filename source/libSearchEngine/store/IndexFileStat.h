// What the indexing pipeline learns of one indexed document when it compares the
// index with the disk (CIndex::LoadFileStats): a document changed when its
// modification time or size differs; a clear present flag means it was marked
// removed. A plain value; any thread.
#pragma once

#include <QtGlobal>

struct IndexFileStat {
    qint64 modifyTime = 0;  // seconds since the epoch
    qint64 size = 0;        // bytes
    bool present = false;
};
