// Handing the index service over to a fresh process of itself. The running
// service starts a launcher copy of its program (no option, without
// "QTSERVICE_RUN", so it goes through the launcher's "alive" check) that carries
// the old process's PID in SX_RESTART_AFTER_PID; the copy waits until that
// process has ended before it launches, so the old service can stop its pipeline,
// give up its lock and close its sockets first and exactly one service runs
// afterwards.
// Main thread of the respective process.
#pragma once

// Starts the launcher copy of the running program; false (logged) when it could
// not be started.
bool StartReplacementService();

// In a launcher copy started by StartReplacementService: waits until the process
// it replaces has ended (at most kReplacedServiceWaitMs), and removes the variable
// so that nothing this process starts inherits it. Returns at once otherwise.
void WaitForReplacedService();

// A clean stop waits for the pipeline's threads, whose work ends within the
// extractors' deadlines; a hand-over later than this goes ahead regardless.
inline constexpr int kReplacedServiceWaitMs = 120000;
