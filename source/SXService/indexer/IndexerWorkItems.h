// The records that travel through the indexing pipeline's queues, and the value
// of the indexer's file-stat cache. Queues copy them in and out by value and read
// only their weight (their progress observers read the document, the kind and the
// size); strings, byte vectors and shared pointers are shared by the copies (an
// archive's completion token acts once the last copy of its members' items goes).
// Plain values; any thread.
#pragma once

#include <QString>
#include <QtGlobal>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

#include "indexer/ArchiveBudget.h"
#include "indexer/CompletionToken.h"
#include "store/IndexFileStat.h"
#include "store/IndexWorkItemType.h"

class CDocFile;

// Units an item weighs in its queue when it carries no parsed text and no bytes.
constexpr qint32 kDefaultItemWeight = 384;

// The index work item: a change to apply to one drive's index, or a document
// waiting in a parsing queue (it becomes an index work item once its text is known).
struct _tag_SX_DOCFILE_DATA {
    QString indexKey;  // drive key (device text) of the index the item is meant for
    qint32 type = static_cast<qint32>(IndexWorkItemType::NoWork);  // IndexWorkItemType
    // Units against the holding queue's capacity: 384, or the parsed document's
    // text size estimate.
    qint32 weight = kDefaultItemWeight;
    boost::shared_ptr<CDocFile> document;  // types 1 and 2 and parsing queues; else null
    qint64 fileId = 0;                     // types 3, 5 and 7
    QString oldPath;                       // type 4: the old path; type 6: extension without dot
    QString newPath;                       // type 4: the new path
    bool wait = false;                     // handed to the CIndex operation
    // An archive member's (or a nested archive's final entry's): the token of the
    // archive holding it, whose final entry waits until this item is written.
    CompletionTokenPtr archive;
};

// The archive work item of the archive queue.
struct _tag_SX_PACFILE_DATA {
    quint8 kind = 0;               // 0 an archive file; 1 a document with embedded sub-items
    bool removeWhenDone = false;   // a temporary extraction, deleted when processed
    qint64 modifyTime = 0;         // seconds since the epoch
    qint64 size = 0;               // bytes
    QString path;                  // the archive's bytes: a file, or the name for content
    QString containerPath;         // nested: the top-level archive on disk; else empty
    QString parentPath;            // nested: document path of the archive holding it
    QString memberPath;            // nested: its path inside that parent
    qint32 archiveIndex = -1;      // nested: position in the parent's listing; -1 top-level
    std::vector<uint8_t> content;  // nested, read into memory: its bytes
    boost::shared_ptr<CDocFile> document;  // kind 1 only
    qint64 weight = kDefaultItemWeight;    // 384, or the number of bytes in content
    bool force = false;                    // process even when unchanged
    qint32 depth = 0;  // nesting depth: 0 for an archive on disk, parent's + 1 below
    // Nested: the token of the archive holding it, whose final entry waits until
    // this archive's own final entry is written.
    CompletionTokenPtr archive;
    // Nested: the extraction budget of its tree, shared with the archive holding
    // it; null for an archive on disk, whose walk makes a new one.
    ArchiveBudgetPtr budget;
};

// One folder waiting to be listed by a directory walker.
struct _tag_SX_ENUM_DIR {
    QString path;  // absolute, native separators
    qint64 weight = kDefaultItemWeight;
};

// One indexed file as its index knows it (time, size, present flag), the value of
// the indexer's file-stat cache; the same record the index loads it into. An
// entry made for a newly posted file sets present to true explicitly.
using FileStat = IndexFileStat;
