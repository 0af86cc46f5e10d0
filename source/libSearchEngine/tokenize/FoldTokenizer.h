// The "sxi" tokenizer module: ICU word segments without their leading spaces and
// non-graphic characters, every code point replaced by its simple case folding
// (one code point to one, so U+00DF stays). Ideographic text is split as ICU's own
// rules split it. Offsets are bytes of the input; an ill-formed UTF-8 sequence
// reads as a space and the text behind it is still tokenized. Cursors belong to
// one statement.
// Of an input over 1 MiB only the first 300,000 distinct terms come out, each as
// often as it occurs; the rest are skipped, positions counting on (TermBudget.h).
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

const sqlite3_tokenizer_module* GetFoldTokenizerModule();
