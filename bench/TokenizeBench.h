// The "tokenize" benchmark of serlix-bench: speed of each tokenizer module on
// English and on Chinese text, one thread.
#pragma once

int RunTokenizeBench(int argc, char** argv);
