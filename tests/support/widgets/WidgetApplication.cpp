// The application object of widget test programs: a QApplication on the offscreen
// platform unless QT_QPA_PLATFORM names another, so no display is needed (also when
// the program only lists its tests).
#include <QApplication>
#include <memory>

namespace sxtest {

std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace sxtest
