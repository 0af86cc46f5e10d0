// Start-up steps every program runs in its entry point, in this order:
// SetupApplication, logStartupEnvironment, the settings store, SetupAnalytics.
// Main thread only, before other threads exist.
#pragma once

// Makes the program's folder the current directory, adds it and its "lib"
// folder to the library paths and sets the application identity.
void SetupApplication();

// Starts the log file in the data root's "log" folder and writes the start-up
// lines (identity, system, user, memory, process, languages, folders) under the
// source name given; lineCount > 0 writes only that many of the first lines.
void logStartupEnvironment(const char* sourceName = "main", int lineCount = 0);

// Configures the process's usage reporting from the installation's settings (the
// measurement id and API secret, empty by default: then nothing is ever sent) with
// the installation's client identity, a 3000 ms send interval, and switches it on.
// Needs the settings store; neither value is ever logged.
void SetupAnalytics();
