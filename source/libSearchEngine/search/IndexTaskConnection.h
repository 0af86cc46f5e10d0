// The index connection a programming-interface task runs its work on: read-only,
// shared cache, keyed with the index key, on the volume's index file (what a clone
// of the volume's main connection would be; opened from the file so the task never
// reads the main connection, which its owner may be reopening on another thread).
// It is taken from the volume's pool of idle connections (IndexConnectionPool.h)
// and given back as soon as the work is done, before the task replies, so that a
// caller asking one question after another reuses one connection; one that saw a
// failure is closed instead. Failures never leave Run: a database failure is
// logged with the caller's text, anything else with its message, and what the work
// stored before stays. Threads: the task's pool thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "search/IndexConnectionPool.h"

class CIdxSQLite3DB;
class CIdxSQLite3Exception;

class CIndexTaskConnection {
public:
    explicit CIndexTaskConnection(std::shared_ptr<CIndexConnectionPool> pool);
    CIndexTaskConnection(const CIndexTaskConnection&) = delete;
    CIndexTaskConnection& operator=(const CIndexTaskConnection&) = delete;

    // Takes or opens the connection, runs work on it and gives it back (or closes
    // it); indexFile names the index in the log.
    void Run(const QString& indexFile, const std::function<void(CIdxSQLite3DB&)>& work,
             const std::function<QString(const CIdxSQLite3Exception&)>& failureText);

private:
    std::shared_ptr<CIndexConnectionPool> pool;
};
