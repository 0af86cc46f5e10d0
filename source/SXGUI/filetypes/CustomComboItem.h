// The roles of the search and filter boxes' rows, and the action row their lists
// may end with: a row that does something when clicked instead of being chosen or
// checked (the main window opens its file-type editor from it).
//   Qt::DisplayRole                row text
//   Qt::CheckStateRole             Qt::Checked or Qt::Unchecked (checkable boxes)
//   kComboActionRole   (257)       any valid value: an action row
//   kComboFilterRole   (258)       the row's filter value; "*" or "*.*": the all row
//   kComboCustomRole   (259)       1 on the row AddCustomComboItem made; owners find
//                                  it with findData(1, kComboCustomRole)
//   Qt::AccessibleDescriptionRole  "separator" on a separator row
// User-interface thread.
#pragma once

#include <Qt>

class QComboBox;

enum ComboRowRole {
    kComboActionRole = Qt::UserRole + 1,
    kComboFilterRole = Qt::UserRole + 2,
    kComboCustomRole = Qt::UserRole + 3,
};

// Appends the action row (text 1352, also its tool tip, centred) to box.
void AddCustomComboItem(QComboBox* box);
