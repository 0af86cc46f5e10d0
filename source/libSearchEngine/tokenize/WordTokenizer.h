// The "sxm" tokenizer module: ICU word segments (letters, numbers, kana and every
// graphic punctuation segment), each ideograph of an ideographic run as a term of
// its own, every term NFKD-normalised and fully case-folded. Offsets are bytes of
// the input; ill-formed UTF-8 reads as a space. A term longer than 256 UTF-16 units
// is cut to its first 256 (its offsets still cover it whole); its normalised and
// folded form may grow past that. Cursors belong to one statement.
// Of an input over 1 MiB only the first 300,000 distinct terms come out, each as
// often as it occurs; the rest are skipped, positions counting on (TermBudget.h).
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

const sqlite3_tokenizer_module* GetWordTokenizerModule();

// The same module without its fast path for Latin text: ICU finds every boundary
// and folds every term that is not ASCII. For comparisons; its terms are the same.
const sqlite3_tokenizer_module* GetIcuWordTokenizerModule();
