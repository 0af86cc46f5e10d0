// The service's unit file and the program path it records. The unit file is
// "<name>.service" in the data root's configuration folder, an INI file (QSettings)
// in systemd's unit format, written only by the service program's install:
//   [Unit]     Description=<name>  SourcePath=<program>
//   [Service]  Type=idle  ExecStart=<program> > /dev/null
//              ExecReload=<program> -t && <program> > /dev/null
//              ExecStop=<program> -t > /dev/null  RemainAfterExit=True
//              Restart=on-failure  RestartSec=10min
//   [Install]  WantedBy=multi-user.target
// Nothing registers it with a service manager; only "SourcePath" is read back.
// Stateless free functions; any thread.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The name lower-cased, keeping only a-z and 0-9.
QString FilterServiceName(const QString& name);

// "<configuration folder>/<name>.service" (the name unfiltered).
QString UnitFilePath(const QString& name);

// The unit file of the service, in INI format (the configuration folder is made
// when missing).
std::unique_ptr<QSettings> OpenUnitFile(const QString& name);

// Writes the unit file for programPath (owner-only) and the desktop autostart
// entry, which is written even when the unit file cannot be. On an access error
// prints the permission message to stderr. True when the unit file was written.
bool WriteUnitFile(const QString& name, const QString& programPath);

// The absolute path of the program started as argv0: as given when absolute,
// relative to the working folder when it holds a "/", else the first executable
// of that name along PATH (the working folder when none). Empty for an empty argv0.
QString ResolveProgramPath(const QString& argv0);
