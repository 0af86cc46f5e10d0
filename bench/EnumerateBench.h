// The "enumerate" benchmark of serlix-bench: a full enumeration of a generated
// 50,000-file tree handed to an indexer.
#pragma once

int RunEnumerateBench(int argc, char** argv);
