// Icons and readable type names of files and bare extensions, cached per suffix so
// that the platform's icon provider, the icon theme and the MIME database are asked
// once per distinct suffix for the life of the process.
//
// Cache key: the suffix in upper case; "*" for a file without a suffix and "/" for
// a folder, so a folder never lends its icon or name to plain files (or back).
// Entries are only added, never replaced or removed: a returned reference stays
// valid and unchanged until the process ends.
//
// Icon: the platform provider's icon, else the icon theme's icon of the file's
// MIME type (both redrawn once as one 24 x 24 pixmap), else the program's own
// icons under ":/icons/Resources/mime/" chosen by the kind of file, ending with
// text-x-c (source code), text-richtext (text) or text-enriched (anything else).
// Type name: the MIME database's comment for the type matched by name, else the
// suffix as written. File contents are never read.
//
// Threads: type names are asked on the user-interface thread and the result
// export's thread, icons on the user-interface thread. Each cache has its own
// read-write lock, held only to look up or to store; values are computed with no
// lock held, and the first value stored for a key wins.
#pragma once

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

class CFileIconHelper : public QObject {
    Q_OBJECT

public:
    explicit CFileIconHelper(QObject* parent = nullptr);

    // Never a null icon.
    const QIcon& GetIcon(const QFileInfo& info);
    const QString& GetTypeName(const QFileInfo& info);

private:
    QReadWriteLock m_iconLock;
    QHash<QString, QIcon> m_icons;
    QReadWriteLock m_typeNameLock;
    QHash<QString, QString> m_typeNames;
};

// The process-wide helper's answers for a path (copy what you keep).
const QIcon& GetFileIcon(const QString& path);
const QString& GetFileTypeName(const QString& path);
// Icon and type name of an extension given with its dot (".docx"), asked by name
// alone: no file is created. An extension without its dot names no suffix and gets
// the suffix-less answer; one holding a path separator gets the generic file icon
// and itself as its name.
QIcon GetExtIcon(const QString& ext);
QString GetExtTypeName(const QString& ext);
