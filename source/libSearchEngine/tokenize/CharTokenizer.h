// The "sxc" tokenizer module: one term per UTF-8 character (a byte and the
// continuation bytes 0x80..0xBF behind it), every character including spaces and
// punctuation, ASCII letters lowered, byte offsets into the input. Ill-formed
// UTF-8 is taken byte by byte as it comes. Cursors belong to one statement.
// Of an input over 1 MiB only the first 300,000 distinct terms come out, each as
// often as it occurs; the rest are skipped, positions counting on (TermBudget.h).
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

const sqlite3_tokenizer_module* GetCharTokenizerModule();
