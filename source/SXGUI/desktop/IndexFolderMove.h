// Moves the index databases (IndexDataFiles.h) from the stored index folder to a
// new one and stores the new folder, so that nothing is lost on the way:
//   1. the new folder (cleaned) must differ from the old one, letter for letter;
//      it is created (0700) with its parents; no file of the move may exist there
//      yet (nothing is ever overwritten);
//   2. on one file system every file is renamed; a rename that fails for any
//      other reason than crossing file systems renames the moved ones back;
//   3. across file systems every file is copied and the copy's size compared with
//      the original's; a failed or short copy removes the copies made;
//   4. only then is the new folder stored as the index folder; when that fails
//      the move is undone;
//   5. only after that are the old files deleted (copies) and the old folder
//      removed when it is empty.
// Any failure leaves the old files and the stored setting as they were.
// The caller has stopped the index service and closed its own indexes. Runs on
// the calling thread (a worker: copies take time); the copy function can be
// replaced (tests).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class CIndexFolderMove {
public:
    using Copier = std::function<bool(const QString& from, const QString& to)>;

    CIndexFolderMove(const QString& oldDir, const QString& newDir);

    void SetCopier(Copier copier) { m_copier = std::move(copier); }
    // True when the files are in the new folder and it is stored.
    bool Run();
    // The files were renamed (one file system), not copied.
    bool Renamed() const { return m_bRenamed; }
    // Why Run failed, for the log.
    QString Error() const { return m_qstrError; }

private:
    bool Prepare();
    bool RenameAll(bool& crossDevice);
    bool CopyAll();
    void Undo();
    bool Fail(const QString& error);
    QString Target(const QString& file) const;

    const QString m_qstrOld;
    const QString m_qstrNew;
    QStringList m_qslFiles;
    QStringList m_qslDone;  // renamed or copied so far
    Copier m_copier;
    bool m_bRenamed = false;
    QString m_qstrError;
};
