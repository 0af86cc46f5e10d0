// The "write" benchmark of serlix-bench: documents added to an index database on
// one thread, with page encryption on and off.
#pragma once

int RunWriteBench(int argc, char** argv);
