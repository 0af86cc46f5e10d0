// A service program for the framework's tests: every hook appends one line to the
// file named by FAKE_SERVICE_LOG, so a test sees what ran, in which process.
//   "start pid=<pid> run=<QTSERVICE_RUN or -> umask=<octal> cwd=<folder> args=<a|b|...>"
//   "stop pid=<pid>", "pause pid=<pid>", "resume pid=<pid>", "command <code> pid=<pid>"
// Its name is the index service's (SX_SERVICE_NAME). Further orders, from the
// environment:
//   FAKE_SERVICE_FLAGS      service flags (default 0)
//   FAKE_SERVICE_REFUSE     set: the single-instance hook refuses
//   FAKE_SERVICE_NO_APP     set: no application object is made
//   FAKE_SERVICE_FRAMEWORK_APP  set: the framework makes the application (by
//                           default main makes it first, as the index service does)
//   FAKE_SERVICE_QUIT_CODE  set: the loop quits with this code right after start
//   FAKE_SERVICE_REQUEST_STOP  set: start asks for the stop from a thread it joins
// The command code 1000 + f sets the service flags to f.
#pragma once

#include "framework/QtService.h"

#include <QString>

class CFakeService : public QtService<QCoreApplication> {
public:
    CFakeService(int argc, char** argv);

protected:
    void start() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void processCommand(int code) override;
    void createApplication(int& argc, char** argv) override;
    bool acquireInstance() override;

private:
    void log(const QString& line) const;
};
