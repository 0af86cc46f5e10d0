// How long a client of a service's command socket waits: for the connection and
// again for the answer; and how long a restart waits for the old service to end.
// Any thread.
#pragma once

inline constexpr int kServiceCommandWaitMs = 10000;
// A service answers "terminate" before it ends; ending takes it a moment (its
// threads stop and its index is committed), seldom more than a few seconds.
inline constexpr int kServiceStopWaitMs = 10000;

// kServiceCommandWaitMs, or SX_SERVICE_COMMAND_WAIT_MS when it holds a positive
// number (read once per process).
int ServiceCommandWaitMs();
// kServiceStopWaitMs, or SX_SERVICE_STOP_WAIT_MS when it holds a positive number
// (read once per process).
int ServiceStopWaitMs();
