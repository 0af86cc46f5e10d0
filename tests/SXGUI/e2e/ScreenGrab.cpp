// sx_screen_grab: the end-to-end tests' camera. Saves the whole screen of the X
// display in DISPLAY as a PNG file, so a person can see each step of a test.
// Usage: sx_screen_grab FILE.png; exits 0 when the file was written, 1 when not,
// 2 on a usage error.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: sx_screen_grab FILE.png\n", stderr);
        return 2;
    }
    // The display's own platform, whatever a test set for its offscreen widgets.
    qunsetenv("QT_QPA_PLATFORM");
    QGuiApplication app(argc, argv);
    const QString file = QFile::decodeName(argv[1]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !QDir().mkpath(QFileInfo(file).path())) {
        return 1;
    }
    return screen->grabWindow(0).save(file, "PNG") ? 0 : 1;
}
