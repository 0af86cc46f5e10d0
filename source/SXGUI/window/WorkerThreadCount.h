// The number of OpenMP threads the search program's parallel loops use: half the
// logical cores, at least 2 and at most 12, with dynamic adjustment on. Called
// once by the window's start-up. Main thread.
#pragma once

// Sets the count and returns it; logs the logical core count.
int SetupOpenMpThreads();
// The count for a number of logical cores.
int OpenMpThreadsFor(int cores);
