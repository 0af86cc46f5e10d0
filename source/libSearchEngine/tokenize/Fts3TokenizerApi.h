// The C interface through which SQLite's FTS3/FTS4 calls a tokenizer module
// (interface version 0). SQLite keeps these declarations in a header it does not
// install, so they are restated here; the layout is SQLite's public ABI and must
// not change. Every module of this folder fills one constant sqlite3_tokenizer_module.
#pragma once

#include <sqlite3.h>

extern "C" {

struct sqlite3_tokenizer_module;

// Base of every tokenizer object; SQLite sets pModule after xCreate.
struct sqlite3_tokenizer {
    const sqlite3_tokenizer_module* pModule;
};

// Base of every cursor; SQLite sets pTokenizer after xOpen.
struct sqlite3_tokenizer_cursor {
    sqlite3_tokenizer* pTokenizer;
};

struct sqlite3_tokenizer_module {
    int iVersion;
    int (*xCreate)(int argc, const char* const* argv, sqlite3_tokenizer** ppTokenizer);
    int (*xDestroy)(sqlite3_tokenizer* pTokenizer);
    int (*xOpen)(sqlite3_tokenizer* pTokenizer, const char* pInput, int nBytes,
                 sqlite3_tokenizer_cursor** ppCursor);
    int (*xClose)(sqlite3_tokenizer_cursor* pCursor);
    int (*xNext)(sqlite3_tokenizer_cursor* pCursor, const char** ppToken, int* pnBytes,
                 int* piStartOffset, int* piEndOffset, int* piPosition);
    int (*xLanguageid)(sqlite3_tokenizer_cursor* pCsr, int iLangid);
};
}
