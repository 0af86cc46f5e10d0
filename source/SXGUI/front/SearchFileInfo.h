// What the search manager tells about one result file in a single call (the
// remote-search server copies it into its answer). Every field starts at zero or
// empty, so a partly filled record never carries garbage. A plain value.
#pragma once

#include <QString>
#include <QtGlobal>

struct SearchFileInfo {
    qint64 modifyTime = 0;   // seconds since the epoch
    qint64 size = 0;         // bytes
    QString path;            // full path (an archive member's behind its archive's)
    int archiveIndex = 0;    // position of an archive member inside its archive
    qint64 containerId = 0;  // file id of the archive that holds the file
};
