// The "export" benchmark of serlix-bench: the result list's export of one search
// of the real main window over the indexes of a data root.
#pragma once

int RunExportBench(int argc, char** argv);
