// The constants of index loading that tests may shorten, each read once per
// process from an environment variable (a positive number; anything else keeps
// the default):
//   SX_SERVICE_PROGRAM            the index service program (default: "sxservice"
//                                 beside the search program)
//   SX_GUI_LOAD_POLL_MS           poll interval of the waits (1000)
//   SX_GUI_SERVICE_WAIT_MS        bound of the wait for a started service (3000)
//   SX_GUI_INDEX_CREATE_WAIT_MS   bound of the wait for the first index (1800000)
// Any thread.
#pragma once

#include <QString>

// Times the index store is reset and the service restarted when an index of an
// accepted volume exists and cannot be opened, before the user is told to reinstall.
inline constexpr int kMaxIndexResets = 2;

QString IndexServiceProgram();
// The file name of the index service program (the process name the system knows).
QString IndexServiceProcessName();
int LoadPollMs();
int ServiceStartWaitMs();
int IndexCreateWaitMs();
