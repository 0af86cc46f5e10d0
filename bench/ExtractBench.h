// The "extract" benchmark of serlix-bench: documents per second through the
// office-document extractor program, and the start-up CPU of each extractor
// program, as the document reader runs them (a fresh segment and one process per
// document).
#pragma once

int RunExtractBench(int argc, char** argv);
