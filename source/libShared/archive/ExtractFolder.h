// Writes archive members as regular files below one target folder without ever
// leaving it: folders are walked one component at a time with O_NOFOLLOW, so a
// link met on the way (made by anyone) fails the write instead of being followed;
// a name already taken by a file or link is replaced, never written through. New
// folders are 0700, new files 0600. Used by one thread at a time.
#pragma once

#include <QString>

#include "system/UniqueFd.h"

class CExtractFolder {
public:
    // Opens (and creates, 0700, when missing) the target folder; throws CArchiveError.
    explicit CExtractFolder(const QString& folder);

    // Creates the file relativePath (a cleaned member path: relative, no empty, "."
    // or ".." component) below the folder, 0600, replacing a file or link that had
    // that name, with the folders above it; returns its descriptor for writing and
    // sets absolutePath. Throws CArchiveError.
    CUniqueFd CreateFile(const QString& relativePath, QString& absolutePath) const;
    // Removes a file made by CreateFile whose writing failed.
    void RemoveFile(const QString& relativePath) const;

private:
    CUniqueFd OpenParent(const QStringList& parts, bool create) const;

    QString m_folder;
    CUniqueFd m_dir;
};
