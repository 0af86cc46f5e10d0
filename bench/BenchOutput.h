// Where serlix-bench writes its JSON lines. The libraries it runs log to
// standard output too; SeparateBenchOutput gives the JSON lines the program's
// standard output to themselves and sends everything else printed there to
// standard error. Main thread.
#pragma once

#include <cstdio>

// Call once, first thing in main.
void SeparateBenchOutput();
// The stream for JSON lines: the original standard output.
FILE* BenchOut();
