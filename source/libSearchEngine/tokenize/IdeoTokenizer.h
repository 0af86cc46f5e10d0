// The "sxj" tokenizer module: ICU word segments over the input's own bytes, with
// every run of ideographic segments cut into dictionary words by the process-wide
// Chinese segmenter (the shortest word at each start offset, words may overlap).
// Terms are the input's bytes, neither normalised nor case-folded. A run of ASCII
// spaces is a term only right after an ideographic run; controls never are. When
// the segmenter has no dictionary, each ideograph of a run is a term. Cursors
// belong to one statement; the segmenter is shared by every thread.
// Of an input over 1 MiB only the first 300,000 distinct terms come out, each as
// often as it occurs; the rest are skipped, positions counting on (TermBudget.h).
#pragma once

#include "tokenize/Fts3TokenizerApi.h"

const sqlite3_tokenizer_module* GetIdeoTokenizerModule();

// The same module with every segment from ICU's iterator over the whole text, never
// the ideograph scan: the reference the scan is tested against.
const sqlite3_tokenizer_module* GetIdeoTokenizerModuleWithoutScan();
