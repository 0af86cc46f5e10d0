// Registers the scalar SQL functions that every index connection needs: the
// stored-text compressors lz4c/lz4d and zstdc/zstdd, the ranking functions sxrank,
// sxbm25 and sxbm25d, and regexp(pattern, text). Called once per connection by the
// connection wrapper, on the thread that owns the connection.
#pragma once

struct sqlite3;

// SQL name of the BM25 ranking function; the search statements call it by this name.
inline constexpr const char kBm25FunctionName[] = "sxbm25";

// Registers, in this order, lz4c, lz4d, zstdc, zstdd, sxrank, sxbm25, sxbm25d and
// then regexp on db. Returns SQLITE_OK or the first failing registration's code (the
// remaining functions are still registered).
int RegisterSqlFunctions(sqlite3* db);
