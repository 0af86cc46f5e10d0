// Entry of the OCR helper sxohelper: start-up, service, event loop, exit status.
// Main thread only.
#pragma once

// Runs the helper; the process's exit status (1 when the service cannot start).
int helperMain(int argc, char* argv[]);
