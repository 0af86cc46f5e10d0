// The "rules" subcommand of serlix-bench: only the index rules that "index" uses,
// stored into the data root this process's environment names, so that a run of
// the real programs (the acceptance run) indexes one folder and nothing else.
#pragma once

int RunIndexRulesTool(int argc, char** argv);
