// The "recoll" benchmark of serlix-bench: Recoll's indexer (Debian's recollcmd,
// not part of the build) over one folder, measured as "index" measures the
// index service, for the side-by-side comparison.
#pragma once

int RunRecollBench(int argc, char** argv);
