// The window's input boxes as a search reads and fills them; see the header.
#include "window/SearchInputs.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegExp>
#include <QSignalBlocker>
#include <QStorageInfo>

#include "filetypes/CustomComboItem.h"
#include "filetypes/ListTexts.h"
#include "filetypes/QCheckableComboBox.h"
#include "search/FilterList.h"
#include "system/GuiSystemUtil.h"

namespace {

// Text ids that ListText turns into the placeholder shown in an unrestricted box. FilterOf and
// TidyFolder compare the box with that same text, so it doubles as the mark for "no restriction".
constexpr int kDirPlaceholder = 1253;
constexpr int kNamePlaceholder = 1395;
constexpr int kExtsPlaceholder = 1246;
// Folder entries before this one are "all" and "browse": they carry no folder.
constexpr int kFirstValueDirEntry = 2;
// The name box's first entry ("all") stays first.
constexpr int kFirstNameHistoryRow = 1;

// Looks only for the native separator at the end, so a path with foreign slashes has to be
// converted first. An empty path becomes a lone separator.
QString WithSeparator(const QString& path) {
    return path.endsWith(QDir::separator()) ? path : path + QDir::separator();
}

}  // namespace

// The pattern box must be editable, because Pattern and SetPattern go straight to its line edit,
// which Qt returns as null for a box that is not.
CSearchInputs::CSearchInputs(QComboBox* pattern, QComboBox* dir, QComboBox* name,
                             QCheckableComboBox* exts, QComboBox* types)
    : m_comboPattern(pattern),
      m_comboDir(dir),
      m_comboName(name),
      m_comboExt(exts),
      m_comboSearchType(types) {}

// Reading can also change the box: an empty one gets its placeholder back. Empty text and the
// placeholder both come out as "*".
QString CSearchInputs::FilterOf(QComboBox* box, int placeholderId) {
    const QString placeholder = ListText(placeholderId);
    const QString text = box->currentText();
    if (text.isEmpty()) {
        box->setEditText(placeholder);
        return QStringLiteral("*");
    }
    return text == placeholder ? QStringLiteral("*") : text;
}

QString CSearchInputs::FilterDir() const {
    QString dir = FilterOf(m_comboDir, kDirPlaceholder);
    if (dir == QLatin1String("*")) {
        return dir;
    }
    const int current = m_comboDir->currentIndex();
    const QString value = m_comboDir->itemData(current, kComboFilterRole).toString();
    // Typing into an editable box leaves its current index alone, so the entry's folder counts
    // only while the box still shows that entry's text. Otherwise the typed text is the folder.
    if (current >= kFirstValueDirEntry && m_comboDir->itemText(current) == dir &&
        !value.isEmpty()) {
        dir = value;
    }
    return GetMainMountPath(dir);
}

QString CSearchInputs::FilterName() const {
    return FilterOf(m_comboName, kNamePlaceholder);
}

QString CSearchInputs::FilterExts() const {
    return FilterOf(m_comboExt, kExtsPlaceholder);
}

QString CSearchInputs::Pattern() const {
    return m_comboPattern->lineEdit()->text().trimmed();
}

// 0 stands for a current entry that carries no library.
quint32 CSearchInputs::LibraryId() const {
    const QVariant library = m_comboDir->currentData(kComboLibraryRole);
    return library.isValid() ? library.toUInt() : 0;
}

int CSearchInputs::SearchType() const {
    return m_comboSearchType->currentData(Qt::UserRole).toInt();
}

// Gives the first matching row from the top, or -1. With MatchEndsWith the entry's value must end
// with the given one: "docs/" finds "/home/docs/".
int CSearchInputs::FindValue(QComboBox* box, const QString& value, Qt::MatchFlags flags) {
    return box->findData(value, kComboFilterRole, flags | Qt::MatchCaseSensitive);
}

bool CSearchInputs::SetPattern(const QString& pattern) {
    const QString trimmed = pattern.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    m_comboPattern->lineEdit()->setText(trimmed);
    return true;
}

bool CSearchInputs::SetDir(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // The entries are tried before the disk, so a listed folder is selected even if it no longer
    // exists. An unlisted one must be an existing folder.
    const int row = FindValue(m_comboDir, path, Qt::MatchEndsWith);
    if (row >= 0) {
        m_comboDir->setCurrentIndex(row);
        return true;
    }
    if (!QFileInfo(path).isDir()) {
        return false;
    }
    m_comboDir->setEditText(WithSeparator(path));
    return true;
}

bool CSearchInputs::SetName(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    const int row = FindValue(m_comboName, name, Qt::MatchEndsWith);
    if (row >= 0) {
        m_comboName->setCurrentIndex(row);
    } else {
        m_comboName->setEditText(name);
    }
    return true;
}

// Unknown extensions are dropped. If only pdf is listed, "PDF;xyz" checks pdf and returns true;
// when none is known, the box stays as it was and the result is false.
bool CSearchInputs::SetExts(const QString& exts) {
    QStringList parts = exts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TrimStringList(parts, true);
    QStringList texts;
    for (const QString& part : parts) {
        // The lookup is case-sensitive, hence the lower-casing before it.
        const int row = FindValue(m_comboExt, part.toLower(), Qt::MatchExactly);
        if (row >= 0) {
            texts << m_comboExt->itemText(row);
        }
    }
    if (texts.isEmpty()) {
        return false;
    }
    m_comboExt->setCheckedItems(texts);
    return true;
}

bool CSearchInputs::SetType(int searchType) {
    const int row = m_comboSearchType->findData(searchType, Qt::UserRole, Qt::MatchExactly);
    if (row < 0) {
        return false;
    }
    // Slots connected to the box do not run for a type set from here.
    const QSignalBlocker blocker(m_comboSearchType);
    m_comboSearchType->setCurrentIndex(row);
    return true;
}

// A value already listed keeps its row and is not moved up.
void CSearchInputs::AddHistoryEntry(QComboBox* box, const QString& value, int row) {
    const QSignalBlocker boxBlocker(box);
    // The line edit sends signals of its own, so blocking the box alone would not silence
    // setEditText.
    const QSignalBlocker editBlocker(box->lineEdit());
    if (FindValue(box, value, Qt::MatchExactly) < 0) {
        const QString typed = box->currentText();
        row = qMin(row, box->count());
        box->insertItem(row, value);
        box->setItemData(row, value, kComboFilterRole);
        box->setItemData(row, 1, kComboHistoryRole);
        // A first entry becomes the current one: the box keeps what it showed.
        box->setEditText(typed);
    }
    // The custom entry is added once; later calls find it by its role.
    if (box->findData(1, kComboCustomRole) < 0) {
        AddCustomComboItem(box);
    }
}

void CSearchInputs::AddHistory(const QString& pattern, const QString& dir, const QString& name,
                               int fixedDirItems) {
    // Row 0 puts the newest pattern first, while new folders go in below the fixed entries.
    AddHistoryEntry(m_comboPattern, pattern, 0);
    if (!IsMatchAllPattern(dir) && !IsVolumeRootPath(dir)) {
        AddHistoryEntry(m_comboDir, dir, fixedDirItems);
    }
    if (!IsMatchAllPattern(name)) {
        AddHistoryEntry(m_comboName, name, kFirstNameHistoryRow);
    }
}

// Returns the absolute path that does not exist, after resetting the box to its placeholder, or an
// empty string when there is nothing to report.
QString CSearchInputs::TidyFolder() {
    const QString placeholder = ListText(kDirPlaceholder);
    QString text = m_comboDir->currentText();
    if (text == QLatin1String("*") || text == placeholder) {
        return QString();
    }
    // A library entry's name is no folder.
    const int current = m_comboDir->currentIndex();
    if (m_comboDir->itemData(current, kComboLibraryRole).isValid() &&
        m_comboDir->itemText(current) == text) {
        return QString();
    }
    // Runs of slashes shrink to one native separator: on Linux "/home//docs" becomes "/home/docs"
    // and, if it is a folder, ends as "/home/docs/".
    text.replace(QRegExp(QStringLiteral("[\\\\/]{2,}"), Qt::CaseSensitive), QDir::separator());
    text = text.trimmed();
    QString missing;
    if (text.isEmpty()) {
        text = placeholder;
    } else if (text != QLatin1String(".") && text != QLatin1String("*")) {
        const QFileInfo info(text);
        if (info.isDir()) {
            text = WithSeparator(text);
        } else if (!info.exists() && QDir::isAbsolutePath(text)) {
            missing = text;
            text = placeholder;
        }
    }
    if (text != m_comboDir->currentText()) {
        const QSignalBlocker blocker(m_comboDir->lineEdit());
        m_comboDir->setEditText(text);
    }
    return missing;
}

bool CSearchInputs::IsVolumeRootPath(const QString& path) {
    const QStorageInfo volume(path);
    // A Btrfs subvolume does not count as a volume root, so AddHistory still records it.
    if (!volume.subvolume().isEmpty() || volume.rootPath().isEmpty()) {
        return false;
    }
    // Both sides get the same form before comparing: "/mnt/data" and "/mnt/data/" both become
    // "/mnt/data/".
    const auto cleaned = [](const QString& folder) {
        return WithSeparator(QDir::toNativeSeparators(QDir::cleanPath(folder)));
    };
    return cleaned(path) == cleaned(volume.rootPath());
}
