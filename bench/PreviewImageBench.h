// The "preview-image" benchmark of serlix-bench: the preview's image tab on large
// and hostile pictures.
#pragma once

int RunPreviewImageBench(int argc, char** argv);
