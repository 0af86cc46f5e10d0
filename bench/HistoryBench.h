// The "history" benchmark of serlix-bench: the quick-history window's first
// showing, one record added and a group of 10,000 cleared, over a large history.
#pragma once

int RunHistoryBench(int argc, char** argv);
