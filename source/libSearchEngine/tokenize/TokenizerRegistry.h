// Registers the full-text tokenizer modules "sxm", "sxj", "sxi" and "sxc" on one
// SQLite connection through fts3_tokenizer(name, pointer) with the pointer bound as
// an 8-byte blob. The two-argument fts3_tokenizer can install any address as a
// module, so it is enabled on the connection only while our modules are
// registered and left disabled afterwards. Runs on the thread that owns the
// connection.
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

// Registers one module under name; returns the statement's finalize result (or
// the prepare failure). The caller enables fts3_tokenizer around it.
int RegisterTokenizer(sqlite3* db, const char* name, const sqlite3_tokenizer_module* module);

// Registers all four modules in the order "sxm", "sxj", "sxi", "sxc" and leaves
// fts3_tokenizer disabled; returns SQLITE_OK or the first failure.
int RegisterTokenizers(sqlite3* db);
