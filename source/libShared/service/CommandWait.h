// How long a client of a service's command socket waits: for the connection and
// again for the answer. Any thread.
#pragma once

inline constexpr int kServiceCommandWaitMs = 10000;

// kServiceCommandWaitMs, or SX_SERVICE_COMMAND_WAIT_MS when it holds a positive
// number (read once per process).
int ServiceCommandWaitMs();
