// Two steps of the search program's start around the command-line actions:
// SetupHighDpi, before the application object exists (Qt reads the attributes and
// QT_SCALE_FACTOR when it is made), and logStartupEnvironment, which starts the log
// file once the program has decided to open a window (a start that ends in a
// command-line action writes no log file) and records the environment, one value
// a line. Main thread.
#pragma once

// High-DPI scaling when the fit-DPI setting is on; else QT_SCALE_FACTOR "1".
void SetupHighDpi();
// InitLogger in the log folder, then the 21 environment lines (stdout and file).
void logStartupEnvironment();
