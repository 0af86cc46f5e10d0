// The QCoreApplication service; see the header.
#include "framework/QtService.h"

QtService<QCoreApplication>::QtService(int argc, char** argv, const QString& name)
    : QtServiceBase(argc, argv, name) {}

// The application goes before the base's private record, which keeps the argc and
// argv it was made from.
QtService<QCoreApplication>::~QtService() = default;

void QtService<QCoreApplication>::createApplication(int& argc, char** argv) {
    m_app = std::make_unique<QCoreApplication>(argc, argv);
}

int QtService<QCoreApplication>::executeApplication() {
    return QCoreApplication::exec();
}
