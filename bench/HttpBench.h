// The "http" benchmark of serlix-bench: the HTTP programming interface over the
// indexes of a data root, against the same engine calls made in-process.
#pragma once

int RunHttpBench(int argc, char** argv);
