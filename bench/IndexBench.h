// The "index" benchmark of serlix-bench: the real index service indexes one
// folder into a new data root, timed, with the peak memory of all its processes.
#pragma once

int RunIndexBench(int argc, char** argv);
