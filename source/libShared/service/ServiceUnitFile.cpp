// The service's unit file and program path; see the header for the format.
#include "service/ServiceUnitFile.h"

#include "core/AppPath.h"
#include "system/SystemUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace {

void WriteUnitValues(QSettings& unit, const QString& name, const QString& program) {
    unit.beginGroup("Unit");
    unit.setValue("Description", name);
    unit.setValue("SourcePath", program);
    unit.endGroup();
    unit.beginGroup("Service");
    unit.setValue("Type", "idle");
    unit.setValue("ExecStart", QString("%1 > /dev/null").arg(program));
    unit.setValue("ExecReload", QString("%1 -t && %1 > /dev/null").arg(program));
    unit.setValue("ExecStop", QString("%1 -t > /dev/null").arg(program));
    unit.setValue("RemainAfterExit", "True");
    unit.setValue("Restart", "on-failure");
    unit.setValue("RestartSec", "10min");
    unit.endGroup();
    unit.beginGroup("Install");
    unit.setValue("WantedBy", "multi-user.target");
    unit.endGroup();
}

bool IsRunnableFile(const QFileInfo& file) {
    return file.isFile() && file.isExecutable();
}

// The folder along PATH that holds an executable named name (an empty entry is the
// working folder); the working folder when none does.
QString FolderOnPath(const QString& name) {
    const QStringList entries =
        QString::fromLocal8Bit(qgetenv("PATH")).split(':', Qt::KeepEmptyParts);
    for (const QString& entry : entries) {
        const QDir folder = entry.isEmpty() ? QDir::current() : QDir(entry);
        if (IsRunnableFile(QFileInfo(folder.filePath(name)))) {
            return folder.absolutePath();
        }
    }
    return QDir::currentPath();
}

QString ProgramFolder(const QString& argv0) {
    if (argv0.startsWith('/')) {
        return QFileInfo(argv0).absolutePath();
    }
    const int slash = argv0.lastIndexOf('/');
    if (slash < 0) {
        return FolderOnPath(argv0);
    }
    QDir folder = QDir::current();
    folder.cd(argv0.left(slash));  // stays in the working folder when missing
    return folder.absolutePath();
}

}  // namespace

QString FilterServiceName(const QString& name) {
    QString filtered;
    for (const QChar ch : name.toLower()) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            filtered += ch;
        }
    }
    return filtered;
}

QString UnitFilePath(const QString& name) {
    return GetConfigPath(name + ".service");
}

std::unique_ptr<QSettings> OpenUnitFile(const QString& name) {
    return std::make_unique<QSettings>(UnitFilePath(name), QSettings::IniFormat);
}

bool WriteUnitFile(const QString& name, const QString& programPath) {
    const std::unique_ptr<QSettings> unit = OpenUnitFile(name);
    WriteUnitValues(*unit, name, programPath);
    unit->sync();
    const QSettings::Status status = unit->status();
    const int writeError = errno;  // the installer reports it after we return
    if (status == QSettings::AccessError) {
        std::fprintf(stderr,
                     "Cannot install \"%s\". Cannot write to: %s. Please check permissions.\n",
                     name.toLatin1().constData(), unit->fileName().toLatin1().constData());
    } else if (status == QSettings::NoError) {
        QFile::setPermissions(unit->fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }
    // The session starts the service at login through this entry, whatever became
    // of the unit file.
    WriteAutostartEntry(true, QString());
    errno = writeError;
    return status == QSettings::NoError;
}

QString ResolveProgramPath(const QString& argv0) {
    if (argv0.isEmpty()) {
        return QString();
    }
    return QDir(ProgramFolder(argv0)).absoluteFilePath(QFileInfo(argv0).fileName());
}
