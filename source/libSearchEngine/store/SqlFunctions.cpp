// Registration of the index connection's scalar SQL functions (see SqlFunctions.h).
#include "store/SqlFunctions.h"

#include <sqlite3.h>

#include "store/CompressFunctions.h"
#include "store/RankFunctions.h"
#include "store/RegexpFunction.h"

namespace {

using ScalarFunc = void (*)(sqlite3_context*, int, sqlite3_value**);

// One row of the table below. The registration loop adds SQLITE_DETERMINISTIC to the encoding, so
// a row holds the text encoding alone and a function listed here must return the same result for
// the same arguments.
struct FunctionEntry {
    const char* name;
    int argc;  // -1: any number
    int encoding;
    ScalarFunc func;
};

// Registration order is part of the connection's contract.
const FunctionEntry kFunctions[] = {
    {"lz4c", 1, SQLITE_UTF8, Lz4CompressFunc},
    {"lz4d", 1, SQLITE_UTF8, Lz4DecompressFunc},
    {"zstdc", 1, SQLITE_UTF8, ZstdCompressFunc},
    {"zstdd", 1, SQLITE_UTF8, ZstdDecompressFunc},
    {"sxrank", -1, SQLITE_UTF8, SxRankFunc},
    {kBm25FunctionName, -1, SQLITE_ANY, Bm25RankFunc},
    {"sxbm25d", -1, SQLITE_ANY, Bm25DocsizeRankFunc},
};

}  // namespace

int RegisterSqlFunctions(sqlite3* db) {
    int first = SQLITE_OK;
    for (const FunctionEntry& entry : kFunctions) {
        // The null step and final callbacks make each entry a scalar function; no user data or
        // destructor is attached.
        const int rc = sqlite3_create_function_v2(db, entry.name, entry.argc,
                                                  entry.encoding | SQLITE_DETERMINISTIC, nullptr,
                                                  entry.func, nullptr, nullptr, nullptr);
        // Later codes never overwrite an earlier error: results OK, NOMEM, ERROR leave NOMEM in
        // first.
        if (first == SQLITE_OK) {
            first = rc;
        }
    }
    const int rc = RegisterRegexpFunction(db);
    return first != SQLITE_OK ? first : rc;
}
