// The "recollq" benchmark of serlix-bench: Recoll's query program over an index
// that "recoll" made, one process per query as a user runs it, for the
// side-by-side comparison of search latency.
#pragma once

int RunRecollQueryBench(int argc, char** argv);
