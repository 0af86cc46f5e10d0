// serlix-bench remote [--hits N]: the remote-search client against the real server
// on loopback over a back end that stands in for the search manager (one drive
// that delivers N hits in 150-row batches, 1 MiB texts). Prints first_rows_ms,
// total_ms, getinfo_cold_ms and getinfo_warm_ms (1,000 ids) and the client's peak
// resident memory after 1,000 texts of 1 MiB.
#pragma once

int RunRemoteBench(int argc, char** argv);
