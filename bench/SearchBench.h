// The "search" benchmark of serlix-bench: time to the first batch and total time
// of each search type on a cached index of generated documents, and the stored
// text scan rate of the regular-expression search.
#pragma once

int RunSearchBench(int argc, char** argv);
