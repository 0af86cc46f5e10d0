// Puts the inputs the window remembered into its boxes when the indexes have
// loaded: the search, folder and name boxes get their stored histories (entries
// after the box's own, then the history-clearing entry) and the last text searched
// (unless it is empty or matches everything; the search box keeps a text typed
// before the end of loading instead); the extension
// box gets its stored check states; the search type is read back. Settings
// (WindowSettingNames.h): lists with ";" after every element, escaped as
// CHistoryList says. User-interface thread.
#pragma once

#include <QString>

class QCheckableComboBox;
class QComboBox;

class CInputHistory {
public:
    // Appends the stored history of historyKey to box (trimmed, empty parts dropped)
    // and restores lastKey into its edit text; whether the history setting exists.
    // The clearing entry follows the history when it had an entry, and in the
    // search box (searchBox) also when the box has any entry.
    static bool Restore(QComboBox* box, const char* historyKey, const char* lastKey,
                        bool searchBox);
    // Checks the stored entries of the extension box instead of the all entry;
    // whether a selection was stored.
    static bool RestoreExtSelection(QCheckableComboBox* box);
    // The stored search type: 1, 2 or 4; anything else (type 0, which the window
    // does not offer, or no number) gives 2.
    static int StoredSearchType();
    // Selects the entry of the search-type box whose data is type.
    static void SelectSearchType(QComboBox* box, int type);
};
