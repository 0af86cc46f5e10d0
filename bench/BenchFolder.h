// Where a benchmark keeps its cached data, and a data root of its own inside it,
// so its key and settings never touch the user's. Main thread, before anything
// resolves a path.
#pragma once

#include <QString>

// The first argument when given, else "bench-data/<name>" beside the program; an
// option there prints the usage and ends the program (0 for --help, else 2).
QString BenchFolder(int argc, char** argv, const QString& name);

// Creates folder's "xdg-data" and "xdg-config" (owner only) and points the data and
// configuration roots at them; false when they cannot be made.
bool UseBenchDataRoot(const QString& folder);
