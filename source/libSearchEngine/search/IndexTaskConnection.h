// Runs one piece of work of a programming-interface task on a connection of the
// task's own: read-only, shared cache, keyed with the index key, on the volume's index
// file (what a clone of the volume's main connection would be; opened from the file
// so the task never reads the main connection, which its owner may be reopening on
// another thread). Failures never leave the call: a database failure is logged with
// the caller's text, anything else with its message, and what the work stored before
// stays. Threads: the task's pool thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class CIdxSQLite3DB;
class CIdxSQLite3Exception;

// Opens connection (kept by the caller, which closes it by destroying it) and runs
// work on it.
void RunOnOwnConnection(std::unique_ptr<CIdxSQLite3DB>& connection, const QString& indexFile,
                        const std::function<void(CIdxSQLite3DB&)>& work,
                        const std::function<QString(const CIdxSQLite3Exception&)>& failureText);
