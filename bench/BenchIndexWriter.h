// Writes documents into an index the way the index service does, through its own
// writer: a CIndex made, opened and destroyed on a CIndexHostThread (the index
// manager's thread, whose event loop runs the writer's commit and merge timers),
// documents added from the caller's thread without waiting, as the index queue's
// consumer adds them (the 301st write in a row commits; a busy index is tried
// again with waiting, as the queue retries), and FlushAndSync once everything is
// written, as the indexer does when its work is done.
//
// Needs the data root (index key, settings) pointed at and InitSettings done.
// One calling thread.
#pragma once

#include <QString>
#include <boost/shared_ptr.hpp>

#include "store/IndexHostThread.h"

class CDocFile;
class CIndex;

class CBenchIndexWriter {
public:
    // Makes and opens the index of volume in indexDir (created anew when missing).
    CBenchIndexWriter(const QString& volume, const QString& indexDir);
    // Destroys the index on its thread (which commits what is left).
    ~CBenchIndexWriter();
    CBenchIndexWriter(const CBenchIndexWriter&) = delete;
    CBenchIndexWriter& operator=(const CBenchIndexWriter&) = delete;

    // Whether the index opened; nothing can be written otherwise.
    bool IsOpen() const { return m_bOpen; }
    // False when the writer did not take the document even with waiting.
    bool Add(const boost::shared_ptr<CDocFile>& doc);
    // Commits, merges and syncs everything written.
    void Finish();

    // A document at path whose text is known, as the pipeline hands a parsed one
    // to the writer (size: the text's UTF-8 bytes; a fixed modification time).
    static boost::shared_ptr<CDocFile> TextDocument(const QString& path, const QString& text);

private:
    CIndexHostThread m_host;
    CIndex* m_pIndex = nullptr;  // made and deleted on m_host
    bool m_bOpen = false;
};
