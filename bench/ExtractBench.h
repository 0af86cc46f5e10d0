// The "extract" benchmark of serlix-bench: documents per second through the
// office-document extractor program, as the document reader runs it (a fresh
// segment and one sxdoctext process per document).
#pragma once

int RunExtractBench(int argc, char** argv);
