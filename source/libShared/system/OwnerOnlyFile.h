// Creating files only their owner may read or write, and writing them whole. Used
// for keys, private databases and entries other users must not read or swap.
// Stateless free functions; any thread.
#pragma once

#include <cstddef>

#include "system/UniqueFd.h"

// Creates path for writing with mode exactly 0600 (whatever the umask). Fails when
// anything is there already, a dangling link included, so nobody else's file or
// link is ever opened. An invalid descriptor, errno set, on failure.
CUniqueFd CreateOwnerOnlyFile(const char* path);

// Writes all size bytes of data to fd, again after an interrupting signal; false,
// errno set, when a write fails.
bool WriteAllBytes(int fd, const char* data, size_t size);
