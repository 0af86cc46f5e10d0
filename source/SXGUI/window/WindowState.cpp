// Saving and restoring the window's state; see the header.
#include "window/WindowState.h"

#include <QByteArray>
#include <QHeaderView>
#include <QSplitter>

#include "filetypes/QCheckableComboBox.h"
#include "preview/FileViewer.h"
#include "preview/FileViewerMgr.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/DirBoxFiller.h"
#include "window/HistoryList.h"
#include "window/SXGUI.h"
#include "window/SettingFlag.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"

namespace {

// Writes the window's inputs, counters and layout to the settings store, and puts layout, preview
// options and counters back. SaveHistory covers the input boxes and SaveWidgetStat the layout and
// counters; Restore reads what SaveWidgetStat wrote, along with the view menu's settings. Qt's
// binary states are kept as hex text, so zero bytes survive in a text store: the bytes 00 and FF
// become "00ff". The order inside Restore matters, because later steps override parts of earlier
// ones.
void SaveHex(const char* key, const QByteArray& state) {
    SetSettingValue(QLatin1String(key), QString::fromLatin1(state.toHex()));
}

// The stored state of key; false when there is none.
bool StoredHex(const char* key, QByteArray& state) {
    QString stored;
    if (!GetSettingValue(QLatin1String(key), stored)) {
        return false;
    }
    // fromHex skips characters that are not hex digits, so damaged text gives a different state
    // and no error. The true result only says that a value was stored.
    state = QByteArray::fromHex(stored.toLatin1());
    return true;
}

}  // namespace

void CWindowState::SaveBoxHistory(const QComboBox* box, const char* key) {
    SetSettingValue(QLatin1String(key), CHistoryList::Join(CDirBoxFiller::HistoryTexts(box)));
}

void CWindowState::SaveHistory() {
    CSXGUI& w = m_window;
    SaveBoxHistory(w.m_comboPattern, kSettingPatternHistory);
    SetSettingValue(QLatin1String(kSettingLastPattern), w.m_qstrLastPattern);
    SaveBoxHistory(w.m_comboDir, kSettingDirHistory);
    SetSettingValue(QLatin1String(kSettingLastDir), w.m_qstrLastDir);
    SaveBoxHistory(w.m_comboName, kSettingNameHistory);
    SetSettingValue(QLatin1String(kSettingLastName), w.m_qstrLastName);
    SaveExtSelection();
}

// Stores positions, not names: entries 0 and 3 checked give "0;3;". The text therefore fits only
// while the box keeps the order of its entries.
void CWindowState::SaveExtSelection() {
    const QCheckableComboBox* box = m_window.m_comboExt;
    QString checked;
    // The last entry is the box's action entry, never a file type.
    for (int i = 0; i + 1 < box->count(); ++i) {
        if (box->itemCheckState(i) == Qt::Checked) {
            checked += QString::number(i) + QLatin1Char(';');
        }
    }
    // Written even when nothing is checked, so that an earlier selection does not come back.
    SetSettingValue(QLatin1String(kSettingExtSelection), checked);
}

void CWindowState::SaveWidgetStat() {
    CSXGUI& w = m_window;
    SaveHex(kSettingHeaderState, w.m_treeResult->header()->saveState());
    SaveHex(kSettingSplitterState, w.m_splitter->saveState());
    SaveHex(kSettingGeometry, w.saveGeometry());
    SetSettingValue(QLatin1String(kSettingPreviewCount), QString::number(w.m_nPreviewCount));
    SetSettingValue(QLatin1String(kSettingSearchCount), QString::number(w.m_nSearchCount));
}

// Each part is restored only if it was stored; otherwise the window keeps the state it was built
// with.
void CWindowState::Restore() {
    CSXGUI& w = m_window;
    QByteArray state;
    if (StoredHex(kSettingSplitterState, state)) {
        w.m_splitter->restoreState(state);
    }
    RestoreHeader();
    // After the header's state, which holds hidden sections too: the view menu's
    // column settings decide.
    w.m_treeResult->LoadColumnVisibility();
    QString shown;
    // A missing value leaves the pane as it is. Text that is not a number also reads as 0 and
    // hides it.
    if (GetSettingValue(QLatin1String(kSettingPreviewShown), shown) && shown.toInt() == 0) {
        w.m_mainWndViewer->hide();
    }
    if (StoredHex(kSettingGeometry, state)) {
        w.restoreGeometry(state);
    }
    w.ApplyTheme();
    RestorePreview();
    w.m_nSearchCount = StoredNumber(kSettingSearchCount);
    w.m_nPreviewCount = StoredNumber(kSettingPreviewCount);
}

void CWindowState::RestoreHeader() {
    QByteArray state;
    // Without a stored header state the sorting and the width check below are skipped too.
    if (!StoredHex(kSettingHeaderState, state)) {
        return;
    }
    CTreeWidget* list = m_window.m_treeResult;
    list->header()->restoreState(state);
    // The restored state brings back the saved sort column as well, so sorting by score has to
    // come after it.
    list->SortByScore();
    for (int column = 0; column < list->columnCount(); ++column) {
        // A column that is too wide goes back to the standard width and is not merely cut to the
        // maximum.
        if (list->columnWidth(column) > kMaxColumnWidth) {
            list->setColumnWidth(column, kColumnWidth);
        }
    }
}

// The preview's options as the view menu shows them: each on unless stored as
// "0"; word wrap takes the stored mode.
void CWindowState::RestorePreview() {
    CFileViewerMgr* preview = m_window.m_fileViewerMgr;
    QString stored = QStringLiteral("1");
    GetSettingValue(QLatin1String(kSettingLineNumbers), stored);
    preview->SetShowLineNumbers(stored != QLatin1String("0"));
    // The default is set again before each lookup, because the variable still holds the previous
    // setting: a "0" for line numbers would otherwise become the default for word wrap.
    stored = QStringLiteral("1");
    GetSettingValue(QLatin1String(kSettingWordWrap), stored);
    // Passed on as a number, not as on or off; text that is not a number gives mode 0.
    preview->SetWordWrap(int(stored.toUInt()));
    stored = QStringLiteral("1");
    GetSettingValue(QLatin1String(kSettingShowTextSnippet), stored);
    preview->SetShowTextSnippet(stored != QLatin1String("0"));
    preview->SetSingleViewer(IsSettingOn(kSettingSingleViewer, "1"));
}

int CWindowState::StoredNumber(const char* key) {
    QString stored;
    // A missing value and text that is not a number both give 0, so a counter then starts from the
    // beginning.
    return GetSettingValue(QLatin1String(key), stored) ? stored.toInt() : 0;
}
