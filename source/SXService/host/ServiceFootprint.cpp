// The service's own files and their identities; see ServiceFootprint.h.
#include "host/ServiceFootprint.h"

#include <sys/stat.h>

#include <QFile>
#include <mutex>
#include <vector>

namespace {

// A file as Record saw it.
struct FileIdentity {
    QString path;
    // Inode numbers are unique only within one device, so both are compared.
    dev_t device;
    ino_t inode;
};

std::mutex g_footprintMutex;
std::vector<FileIdentity> g_files;  // under g_footprintMutex

bool Identify(const QString& path, FileIdentity& identity) {
    struct stat info {};
    // Follows links, so the identity is the target's; any failure counts as absent.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    identity = FileIdentity{path, info.st_dev, info.st_ino};
    return true;
}

}  // namespace

void CServiceFootprint::Record(const QStringList& paths) {
    std::vector<FileIdentity> files;
    for (const QString& path : paths) {
        FileIdentity identity;
        // A path absent now is left out, so FindGone never reports it.
        if (Identify(path, identity)) {
            files.push_back(identity);
        }
    }
    std::lock_guard<std::mutex> guard(g_footprintMutex);
    // Replaces the earlier list whole.
    g_files = std::move(files);
}

QString CServiceFootprint::FindGone() {
    std::lock_guard<std::mutex> guard(g_footprintMutex);
    for (const FileIdentity& recorded : g_files) {
        FileIdentity now;
        // A file recreated at the same path counts as gone too: inode 120 recorded, 245 found.
        if (!Identify(recorded.path, now) || now.device != recorded.device ||
            now.inode != recorded.inode) {
            return recorded.path;
        }
    }
    // Also the result when nothing was recorded.
    return QString();
}
