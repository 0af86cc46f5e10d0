// What the main window does while the user types into its boxes, picks entries of
// their lists and moves through the result list: typing stops the shown search
// (there is no search-as-you-type), a typed folder is tidied and checked when its
// editing ends (not at every key, so an absolute path can be typed), the boxes'
// action rows browse for a folder or clear a history, and the current result row
// is shown in the status bar and opened in the preview.
//
// The window's state lives in the window; this class is its friend and works on
// it. Main thread.
#pragma once

#include <QString>

class CSXGUI;
class QComboBox;
class QStandardItem;
class QTreeWidgetItem;

class CInputEvents {
public:
    explicit CInputEvents(CSXGUI& window) : m_window(window) {}

    void TextEdited(const QString& text);
    void ItemClicked(QComboBox* box, QStandardItem* item);
    void DirEditingFinished();
    void ResultOpened(QTreeWidgetItem* item);
    void CurrentResultChanged(QTreeWidgetItem* current);
    // Puts the keyboard into the search box with its text selected.
    void FocusPattern();

    // The message for a typed absolute folder that does not exist.
    static void ShowMissingFolder(const QString& path);

private:
    void BrowseFolder();
    void ClearHistory(QComboBox* box);
    void ClearIfShown();

    CSXGUI& m_window;
};
