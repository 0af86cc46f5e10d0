// What the main window keeps between runs (besides the inputs CInputHistory puts
// back once the indexes have loaded): the histories of its input boxes with the
// last inputs and the extension selection (SaveHistory), and the result list's
// header, the splitter, the window's geometry and the day's two usage counters
// (SaveWidgetStat, Restore).
//
// Settings (texts): histories as CHistoryList stores them (written even when
// empty, so a cleared history stays cleared); the extension selection as the
// checked entries' indexes, each followed by ";"; the three Qt states as
// lower-case hexadecimal; the counters as decimal numbers (absent or not a
// number reads as 0); the preview is hidden when its setting is "0".
// Main thread.
#pragma once

class CSXGUI;
class QComboBox;

class CWindowState {
public:
    static constexpr char kSettingHeaderState[] = "ResultHeaderState";
    static constexpr char kSettingSplitterState[] = "SplitterState";
    static constexpr char kSettingGeometry[] = "WindowGeometry";
    static constexpr char kSettingPreviewShown[] = "PreviewShown";
    // A restored column wider than this (a damaged state) gets kColumnWidth.
    static constexpr int kMaxColumnWidth = 10000;
    static constexpr int kColumnWidth = 250;

    explicit CWindowState(CSXGUI& window) : m_window(window) {}

    void SaveHistory();
    void SaveWidgetStat();
    void Restore();

private:
    static void SaveBoxHistory(const QComboBox* box, const char* key);
    void SaveExtSelection();
    void RestoreHeader();
    void RestorePreview();
    static int StoredNumber(const char* key);

    CSXGUI& m_window;
};
