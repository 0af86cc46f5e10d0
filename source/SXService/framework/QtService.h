// The service base bound to a Qt application class. Only the QCoreApplication
// instance exists: it makes the application from the command line and runs its
// loop. A service whose application object exists before exec() overrides
// createApplication with an empty body. Main thread.
#pragma once

#include "framework/QtServiceBase.h"

#include <QCoreApplication>
#include <memory>

template <typename Application>
class QtService;

template <>
class QtService<QCoreApplication> : public QtServiceBase {
public:
    QtService(int argc, char** argv, const QString& name);
    ~QtService() override;

protected:
    void createApplication(int& argc, char** argv) override;
    int executeApplication() override;

private:
    // The application this object made; none when a service brings its own.
    std::unique_ptr<QCoreApplication> m_app;
};
