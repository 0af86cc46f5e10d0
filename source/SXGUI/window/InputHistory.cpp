// Restoring the remembered inputs; see the header.
#include "window/InputHistory.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "filetypes/CustomComboItem.h"
#include "filetypes/QCheckableComboBox.h"
#include "search/FilterList.h"
#include "search/SearchHit.h"
#include "settings/SettingAccess.h"
#include "window/DirBoxFiller.h"
#include "window/HistoryList.h"
#include "window/WindowSettingNames.h"

namespace {

constexpr int kDefaultSearchType = SEARCH_OPERATOR;

}  // namespace

bool CInputHistory::Restore(QComboBox* box, const char* historyKey, const char* lastKey,
                            bool searchBox) {
    // Both blockers last until the return, so filling the box and its edit text is not mistaken
    // for the user typing, which would stop a search.
    const QSignalBlocker blockBox(box);
    const QSignalBlocker blockEdit(box->lineEdit());
    // Taken before the rows are added: the first row put into an empty box can become current and
    // overwrite the edit text.
    const QString typed = box->currentText();
    QString stored;
    const bool found = GetSettingValue(historyKey, stored);
    if (found) {
        QStringList texts = CHistoryList::Split(stored);
        TrimStringList(texts, true);
        CDirBoxFiller::AppendHistory(box, texts);
        // With an empty stored history AppendHistory had nothing to follow with the clearing
        // entry, so a search box that has rows gets it here.
        if (searchBox && texts.isEmpty() && box->count() > 0) {
            AddCustomComboItem(box);
        }
    }
    QString last;
    const bool useLast =
        GetSettingValue(lastKey, last) && !last.isEmpty() && !IsMatchAllPattern(last);
    // In the search box typed text wins over the stored one, and without either the edit is
    // emptied of what adding rows may have put there. The other boxes take the stored text or keep
    // their own.
    if (searchBox && !typed.isEmpty()) {
        box->setEditText(typed);
    } else if (useLast) {
        box->setEditText(last);
    } else if (searchBox) {
        box->setEditText(QString());
    }
    return found;
}

bool CInputHistory::RestoreExtSelection(QCheckableComboBox* box) {
    QString stored;
    if (!GetSettingValue(kSettingExtSelection, stored)) {
        return false;
    }
    const QSignalBlocker blockBox(box);
    // The all entry is unchecked first; it is checked again only if the stored list names index 0.
    box->setItemCheckState(0, Qt::Unchecked);
    for (const QString& part : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool number = false;
        const int index = part.toInt(&number);
        // With 10 rows, "2;5;x;99;" checks rows 2 and 5: x is not a number and 99 lies beyond the
        // last row.
        if (number && index >= 0 && index < box->count()) {
            box->setItemCheckState(index, Qt::Checked);
        }
    }
    return true;
}

int CInputHistory::StoredSearchType() {
    QString stored;
    if (!GetSettingValue(kSettingSearchType, stored)) {
        return kDefaultSearchType;
    }
    // Text that is no number becomes 0, which is not an offered type and so ends in the default,
    // as does a number such as 7.
    const int type = stored.toInt();
    const bool offered = type == SEARCH_PHRASE || type == SEARCH_OPERATOR || type == SEARCH_REGEX;
    return offered ? type : kDefaultSearchType;
}

void CInputHistory::SelectSearchType(QComboBox* box, int type) {
    const int index = box->findData(type);
    // An unknown type gives -1 and leaves the selection alone. Signals are not blocked here, so
    // listeners hear of a change.
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}
