// The benchmarks' cached-data folder and their own data root.
#include "BenchFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString BenchFolder(int argc, char** argv, const QString& name) {
    if (argc > 1 && argv[1][0] == '-') {
        // An option is never taken for a folder (a "--help" folder would be made).
        std::printf("usage: serlix-bench %s [FOLDER]\n", name.toLocal8Bit().constData());
        std::exit(std::strcmp(argv[1], "--help") == 0 ? 0 : 2);
    }
    if (argc > 1) {
        return QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    }
    return QFileInfo("/proc/self/exe").canonicalPath() + "/bench-data/" + name;
}

bool UseBenchDataRoot(const QString& folder) {
    umask(077);
    const QString data = folder + "/xdg-data";
    const QString config = folder + "/xdg-config";
    if (!QDir().mkpath(data) || !QDir().mkpath(config)) {
        return false;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    return true;
}
