// The "query" benchmark of serlix-bench: the queries of a file timed on every
// index database of an existing data root, as the search program searches.
#pragma once

int RunQueryBench(int argc, char** argv);
