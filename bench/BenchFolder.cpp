// The benchmarks' cached-data folder and their own data root.
#include "BenchFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString BenchFolder(int argc, char** argv, const QString& name) {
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
