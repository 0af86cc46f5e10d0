// The folder box's entries; see the header.
#include "window/DirBoxFiller.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QHash>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStorageInfo>

#include "desktop/FileOperations.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "rules/IndexRuleMgr.h"
#include "window/ComboEntryRoles.h"

namespace {

// Gathers the volumes that may be searched and rebuilds the folder box in place while the
// remembered folders survive. Rebuild saves the history texts, clears the box and appends group
// after group. The Add methods for libraries and volumes take the box's count as their row before
// they append, whereas AddFixedEntries writes to rows 0 and 1 and so has to run first on the
// cleared box. What an entry shows is its text; the value to search in goes into kComboFilterRole.
constexpr QSize kEntryIconSize(16, 16);

// Reduces an icon to the one pixmap it yields for 16 by 16, so file icons and resource images end
// up alike in the box.
QIcon Sized(const QIcon& icon) {
    return QIcon(icon.pixmap(kEntryIconSize));
}

// The texts of a library's tool tip; both name the library in the program's
// fixed wording.
QString LocalLibraryTip(const LibraryInfo& library) {
    // Title and comment are filled in by one arg call, so a "%2" inside a title stays as it is
    // instead of taking the comment.
    QString tip = QStringLiteral("在资料库 %1 中搜索。%2\n包含如下目录：\n")
                      .arg(library.title, library.comment);
    for (const QString& folder : library.folders) {
        tip += folder + QLatin1Char('\n');
    }
    // Drops the line break after the last folder, or the one after the heading when there are no
    // folders.
    return tip.trimmed();
}

QString RemoteLibraryTip(const LibraryInfo& library) {
    return QStringLiteral("在 %1 资料库 %2 中搜索。\n%3")
        .arg(library.ip, library.title, library.comment)
        .trimmed();
}

// The drive's display name asks lsblk: once per device and mount point, since the
// box is rebuilt whenever the index changes. User-interface thread only.
QString DriveName(const SRuleVolume& volume) {
    // Lives until the program ends. An empty name is stored as well, so a device without one is
    // not asked for again.
    static QHash<QString, QString> s_names;
    // The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // give the same key.
    const QString key = volume.qstrDevice + QLatin1Char('\n') + volume.qstrRootPath;
    auto found = s_names.constFind(key);
    if (found == s_names.constEnd()) {
        found = s_names.insert(key, UtilGui::GetDriveName(volume.qstrDevice));
    }
    return found.value();
}

}  // namespace

QList<CDirBoxFiller::Volume> CDirBoxFiller::IndexedVolumes() {
    QList<Volume> volumes;
    CIndexRuleMgr* rules = CSingleton<CIndexRuleMgr>::Instance();
    for (const SRuleVolume& volume : CIndexRuleMgr::GetVolumeSource().mountedVolumes()) {
        // The rules are asked by device, while the file-system type below is found by mount point.
        if (!rules->IsVolumeIndexed(volume.qstrDevice)) {
            continue;
        }
        // Read from the system at each call. A mount point that yields no type leaves it empty,
        // and the entry then gets the drive icon.
        const QString fsType =
            QString::fromUtf8(QStorageInfo(volume.qstrRootPath).fileSystemType());
        volumes.append({volume.qstrDevice, volume.qstrRootPath, fsType, DriveName(volume)});
    }
    return volumes;
}

int CDirBoxFiller::Rebuild(QComboBox* box, const QList<LibraryInfo>& libraries,
                           const QList<Volume>& volumes) {
    // Clearing and adding move the current index and change the edit text. The line edit is an
    // object with signals of its own, so it needs a second blocker; both end when the method
    // returns.
    const QSignalBlocker blockBox(box);
    const QSignalBlocker blockEdit(box->lineEdit());
    // Has to come before clear, because the texts are read from the box's own entries.
    const QStringList history = HistoryTexts(box);
    box->clear();
    AddFixedEntries(box);
    for (const LibraryInfo& library : libraries) {
        AddLibrary(box, library);
    }
    for (const Volume& volume : volumes) {
        AddVolume(box, volume);
    }
    // Counted before the history goes in: 2 fixed entries, 1 library and 2 volumes give 5, which
    // is also the row of the first history entry.
    const int fixedItems = box->count();
    AppendHistory(box, history);
    return fixedItems;
}

QStringList CDirBoxFiller::HistoryTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        // An entry without this role yields 0 and is skipped, so history is told by its mark and
        // not by its position.
        if (box->itemData(i, kComboHistoryRole).toInt() != 0) {
            texts << box->itemText(i);
        }
    }
    return texts;
}

void CDirBoxFiller::AppendHistory(QComboBox* box, const QStringList& texts) {
    for (const QString& text : texts) {
        const int row = box->count();
        box->addItem(text);
        box->setItemData(row, text, kComboFilterRole);
        box->setItemData(row, 1, kComboHistoryRole);
    }
    if (!texts.isEmpty()) {
        AddCustomComboItem(box);
    }
}

bool CDirBoxFiller::IsNetworkFileSystem(const QString& fsType) {
    for (const char* network : {"cifs", "smbfs", "nfs"}) {
        if (fsType.compare(QLatin1String(network), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// "/mnt/data" becomes "/mnt/data/", while "/mnt/data/" and "/" stay as they are.
QString CDirBoxFiller::VolumeValue(const QString& root) {
    QString value = QDir::toNativeSeparators(root);
    // The length test also keeps an empty root empty; a separator added to it would name the whole
    // file system.
    if (value.size() > 1 && !value.endsWith(QDir::separator())) {
        value += QDir::separator();
    }
    return value;
}

void CDirBoxFiller::AddFixedEntries(QComboBox* box) {
    const QFileIconProvider icons;
    box->addItem(Sized(icons.icon(QFileIconProvider::Computer)), ListText(1253));
    box->setItemData(0, QStringLiteral("*"), kComboFilterRole);
    box->setItemData(0, ListText(1010), Qt::ToolTipRole);
    box->addItem(Sized(QIcon(QStringLiteral(":/ICO/Resources/browse_32.png"))), ListText(1202));
    // The browse entry is marked as an action and has no filter value, since it names no folder.
    box->setItemData(1, 1, kComboActionRole);
    box->setItemData(1, ListText(1203), Qt::ToolTipRole);
}

void CDirBoxFiller::AddLibrary(QComboBox* box, const LibraryInfo& library) {
    const int row = box->count();
    if (library.remote) {
        const QString text = QStringLiteral("%1@%2").arg(library.title, library.ip);
        box->addItem(CTheme::Instance()->GetIcon(RemoteLibrary), text);
        box->setItemData(row, text, kComboFilterRole);
        box->setItemData(row, QStringLiteral("%1:%2").arg(library.ip).arg(library.port),
                         kComboRemoteRole);
        box->setItemData(row, RemoteLibraryTip(library), Qt::ToolTipRole);
    } else {
        box->addItem(CTheme::Instance()->GetIcon(library.share ? SharedLibrary : LocalLibrary),
                     library.title);
        box->setItemData(row, library.title, kComboFilterRole);
        box->setItemData(row, LocalLibraryTip(library), Qt::ToolTipRole);
    }
    // Set for local and remote libraries alike.
    box->setItemData(row, library.id, kComboLibraryRole);
}

void CDirBoxFiller::AddVolume(QComboBox* box, const Volume& volume) {
    const QFileIconProvider icons;
    const auto kind =
        IsNetworkFileSystem(volume.fsType) ? QFileIconProvider::Network : QFileIconProvider::Drive;
    const int row = box->count();
    box->addItem(Sized(icons.icon(kind)), volume.name.isEmpty() ? volume.root : volume.name);
    box->setItemData(row, VolumeValue(volume.root), kComboFilterRole);
    const QString where = QStringLiteral("%1 (%2)").arg(volume.device, volume.root);
    box->setItemData(row, ListText(1011).arg(where), Qt::ToolTipRole);
}
