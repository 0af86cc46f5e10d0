// The question whether to start the index service, asked when index loading
// finds it not running: a warning box without parent (Yes: text 1069, the
// default; No: text 1070). Yes installs the service when it is not installed
// (its program with "-i", bounded) and starts it through its controller. The
// caller waits for the started service itself; nothing here sleeps.
// User-interface thread (the loading thread waits for the answer).
#pragma once

class CServiceStartQuestion {
public:
    // True when the service was started.
    static bool Ask();
    // Starts the service, installing it first when needed; true when started.
    static bool InstallAndStart();
};
