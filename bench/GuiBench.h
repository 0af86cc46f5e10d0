// The "gui" benchmark of serlix-bench: searches typed into the real main window
// over the indexes of a data root.
#pragma once

int RunGuiBench(int argc, char** argv);
