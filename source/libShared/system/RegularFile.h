// Opening a file that someone else names (a document, an archive, an image) for
// reading without ever hanging on what is not a regular file. A plain open() of
// a FIFO that has no writer blocks for ever, and a path that was a regular file
// when it was listed can be swapped for a FIFO, a device or a socket before it
// is read. So the path is opened with O_NONBLOCK (and O_NOCTTY, O_CLOEXEC), the
// open descriptor is checked with fstat, and only a regular file is kept, with
// O_NONBLOCK cleared again for ordinary reads. Every reader of a document opens
// it through here; a library that only takes a path gets the descriptor or the
// bytes instead. Stateless free functions; any thread. They log nothing: the
// caller that decides to skip the file says so once.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "system/UniqueFd.h"

class QFile;

// errno after a refusal of an open file that is no regular file.
constexpr int kNotRegularFileErrno = EINVAL;

// The open descriptor of the regular file at path (its status in info when
// given); an invalid one with errno set when the open fails or the file is no
// regular file (kNotRegularFileErrno).
CUniqueFd OpenRegularFile(const char* path, struct stat* info = nullptr);
CUniqueFd OpenRegularFile(const QString& path, struct stat* info = nullptr);

// Opens file (not open yet) read-only on the descriptor of the regular file at
// path; the QFile then owns the descriptor. False, file left closed, otherwise.
bool OpenRegularFile(const QString& path, QFile& file);

// Reads the whole regular file at path into bytes; false (bytes empty, errno
// set: EFBIG when it holds more than maxBytes, also when it grows beyond that
// while being read) when it cannot be opened as a regular file or read.
bool ReadRegularFile(const QString& path, QByteArray& bytes, qint64 maxBytes);
bool ReadRegularFile(const char* path, std::string& bytes, size_t maxBytes);
bool ReadRegularFile(const char* path, std::vector<char>& bytes, size_t maxBytes);
