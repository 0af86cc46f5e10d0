// The stored-text compressors, as SQLite scalar functions of one argument.
// Stateless apart from per-thread Zstandard contexts (scratch only); any thread.
//
// lz4c(value) blob:  [0..4) uncompressed length L, unsigned big-endian;
//                    [4..)  one LZ4 block (block format, default acceleration).
// zstdc(value) blob: [0..4) big-endian word: top bit set = bytes stored unchanged,
//                           low 31 bits = uncompressed length L;
//                    [4..)  the L bytes unchanged (values up to 255 bytes), or one
//                           Zstandard frame at level 6 (256 bytes or more).
// A NULL argument gives NULL; a text argument is taken as its UTF-8 bytes.
// Decompression never raises an SQL error: a malformed, truncated or implausible
// value gives NULL, so one damaged row never fails a whole search. L is trusted
// only within what the compressed bytes can produce (LZ4 at most 255 bytes per
// input byte; Zstandard output grows only as the frame really decodes) and never
// beyond the connection's length limit.
#pragma once

struct sqlite3_context;
struct sqlite3_value;

void Lz4CompressFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void Lz4DecompressFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ZstdCompressFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void ZstdDecompressFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
