// The bytes of unfinished documents that all connections of one server may hold
// together. Each connection caps its own document (CJsonStreamSplitter), but many
// connections each holding a document just under that cap add up: twenty local
// clients made the index service hold over a gigabyte. The server shares one budget
// among its connections; a connection whose unfinished document would pass it is
// closed (QJsonRpcSocket), the others go on. Complete documents are handled at once
// and never count. Thread of the server and its sockets.
#pragma once

#include <QtGlobal>

class CFrameBudget {
public:
    // Room for one document of the largest size a connection accepts (64 MiB) and
    // the small unfinished requests of the other clients beside it.
    static constexpr qint64 kMaxBufferedBytes = 96 * 1024 * 1024;

    explicit CFrameBudget(qint64 limit = kMaxBufferedBytes);

    // One connection's holding changes from `from` to `to` bytes. False, and nothing
    // changed, when the total would pass the limit.
    bool resize(qint64 from, qint64 to);

    qint64 limit() const;
    qint64 used() const;
    qint64 peak() const;  // the highest total so far

private:
    const qint64 m_limit;
    qint64 m_used = 0;
    qint64 m_peak = 0;
};
