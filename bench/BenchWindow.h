// The real main window of the search program for the benchmarks that drive it
// ("gui", "export") over the indexes of a data root that the index service filled.
//
// Isolation: the data root's indexes are read where they are; the configuration
// and runtime folders, the service name, the status block, the settings lock, the
// local socket and the HTTP port are this run's own (the folders in
// DIR/bench-<name>-<pid>, removed by the caller at the end), and the index service
// program is a path that does not exist, so no service is installed or started.
// Main thread.
#pragma once

#include <QString>

class CSXGUI;
class QTimer;

// The folder of this run's own configuration and runtime files.
QString BenchWindowFolder(const QString& dataRoot, const char* name);
// This run's own folders, names and program paths, and the offscreen platform
// unless display; before the application exists. fail reports what went wrong.
bool IsolateBenchWindow(const QString& dataRoot, const char* name, bool display,
                        void (*fail)(const QString&));
// After the application exists: the language files the build copies beside the
// programs (unless SX_LANGUAGE_DIR is set) and a free HTTP port.
void UseBuiltLanguagesAndPort();
// Answers every modal box No (a message box) or closes it, and says so on
// standard error, every 50 ms while timer runs.
void AnswerBenchBoxes(QTimer& timer);
// This process's resident memory (VmRSS) and its high-water mark (VmHWM), in MB;
// -1 when unknown.
double ResidentMb();
double PeakResidentMb();
// Lets the high-water mark start again from the current resident memory.
bool ResetPeakResident();
// Builds, shows and loads the window (local service, index loading) and waits for
// the end of loading; false (reported) when it did not end or loaded nothing.
bool LoadBenchWindow(CSXGUI& window, void (*fail)(const QString&));
