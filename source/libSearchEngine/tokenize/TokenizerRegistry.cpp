// Tokenizer registration; see the header.
#include "tokenize/TokenizerRegistry.h"

#include "tokenize/CharTokenizer.h"
#include "tokenize/FoldTokenizer.h"
#include "tokenize/IdeoTokenizer.h"
#include "tokenize/WordTokenizer.h"

namespace {

// Bound parameters rather than SQL text, because ?2 has to carry the raw bytes of a pointer.
const char kRegisterSql[] = "SELECT fts3_tokenizer(?1, ?2)";

// Enables fts3_tokenizer on a connection for its own lifetime.
class CTokenizerFunctionEnabler {
public:
    explicit CTokenizerFunctionEnabler(sqlite3* db) : m_db(db) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 1, nullptr);
    }
    // Sets the switch to 0 whatever it was before, on every way out of the scope that holds the
    // object.
    ~CTokenizerFunctionEnabler() {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    }
    // A copy's destructor would switch the function off while the original still relies on it.
    CTokenizerFunctionEnabler(const CTokenizerFunctionEnabler&) = delete;
    CTokenizerFunctionEnabler& operator=(const CTokenizerFunctionEnabler&) = delete;

private:
    sqlite3* m_db;
};

}  // namespace

int RegisterTokenizer(sqlite3* db, const char* name, const sqlite3_tokenizer_module* module) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db, kRegisterSql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    // Binds the pointer's own bytes, not the struct it points to, so the module must outlive its
    // use by the connection.
    sqlite3_bind_blob(statement, 2, &module, sizeof(module), SQLITE_TRANSIENT);
    // The step result can be dropped: finalize reports the error of a failed step again and gives
    // SQLITE_OK after a returned row.
    sqlite3_step(statement);
    return sqlite3_finalize(statement);
}

int RegisterTokenizers(sqlite3* db) {
    struct Entry {
        const char* name;
        const sqlite3_tokenizer_module* module;
    };
    const Entry entries[] = {
        {"sxm", GetWordTokenizerModule()},
        {"sxj", GetIdeoTokenizerModule()},
        {"sxi", GetFoldTokenizerModule()},
        {"sxc", GetCharTokenizerModule()},
    };
    // Must be constructed before the loop, since each registration runs fts3_tokenizer.
    CTokenizerFunctionEnabler enabler(db);
    int result = SQLITE_OK;
    for (const Entry& entry : entries) {
        const int rc = RegisterTokenizer(db, entry.name, entry.module);
        // A failure does not stop the loop: if "sxj" fails, "sxi" and "sxc" are still tried and
        // the code from "sxj" is kept.
        if (result == SQLITE_OK) {
            result = rc;
        }
    }
    return result;
}
