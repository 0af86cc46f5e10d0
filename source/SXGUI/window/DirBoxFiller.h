// Fills the main window's folder box: the all entry, the browse entry, one entry
// per library (local ones with their folders in the tool tip, remote ones as
// "title@ip" with their address), one per indexed mounted volume, then the
// remembered folders and the history-clearing entry. The entries above the
// history are the box's fixed entries; Rebuild returns their number.
// Entry roles: CustomComboItem.h and ComboEntryRoles.h. User-interface thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "library/LibraryInfo.h"

class QComboBox;

class CDirBoxFiller {
public:
    struct Volume {
        QString device;
        QString root;    // mount point, "/" separators
        QString fsType;  // file-system type ("ext4", "cifs"...)
        QString name;    // display name; empty: the root path is shown
    };

    // The mounted volumes that the index rules accept (the rule manager's volume
    // source), with their file-system types and display names.
    static QList<Volume> IndexedVolumes();
    // Rebuilds box (its signals and its line edit's blocked), keeping the texts of
    // its history entries after the fixed ones; the number of fixed entries.
    static int Rebuild(QComboBox* box, const QList<LibraryInfo>& libraries,
                       const QList<Volume>& volumes);
    // The history entries' texts of box, in order.
    static QStringList HistoryTexts(const QComboBox* box);
    // Appends one history entry per text, then the history-clearing entry when
    // texts is not empty.
    static void AppendHistory(QComboBox* box, const QStringList& texts);
    // Network shares get the network icon (the type compared without case).
    static bool IsNetworkFileSystem(const QString& fsType);
    // The value of a volume's entry: the root in native form, a separator appended
    // when it is longer than one character.
    static QString VolumeValue(const QString& root);

private:
    static void AddFixedEntries(QComboBox* box);
    static void AddLibrary(QComboBox* box, const LibraryInfo& library);
    static void AddVolume(QComboBox* box, const Volume& volume);
};
