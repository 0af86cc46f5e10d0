// The "preview" benchmark of serlix-bench: the preview's text viewer on large texts.
#pragma once

int RunPreviewBench(int argc, char** argv);
