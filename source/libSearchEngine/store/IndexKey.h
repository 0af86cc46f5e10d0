// The index key: a random per-installation key with which every connection opens an
// index database (cipher/CipherVfs.h). It is 32 bytes from the system random source,
// kept in the file "index.key" (the raw bytes, nothing else) in the configuration
// folder, mode 0600, created on first use and read on every later run. The key is
// never logged.
//
// Creation is safe when several processes start together: each writes a complete
// key to a private temporary file (O_CREAT|O_EXCL|O_NOFOLLOW, 0600) and links it to
// the final name, which fails when the name exists; a process that loses reads the
// winner's file, so all agree on one key and nobody ever reads a partly written one.
// Any thread.
#pragma once

#include <QByteArray>
#include <QString>

// File name of the key in the configuration folder.
inline constexpr const char kIndexKeyFileName[] = "index.key";

// The installation's index key (kCipherKeySize bytes), created on first use; cached
// for the life of the process. Empty when the key file can be neither read nor
// created, or is not a regular file of the key's size (logged once per call, the key
// never). An existing file is never replaced.
QByteArray GetIndexKey();

// As GetIndexKey for the key file at path, without caching.
QByteArray LoadOrCreateIndexKey(const QString& path);
