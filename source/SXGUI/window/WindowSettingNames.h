// The settings store keys of the main window's remembered inputs and counters.
// Lists are texts with ";" after every element; numbers are decimal text.
// Constants only; any thread.
#pragma once

#include <QString>

inline constexpr char kSettingPatternHistory[] = "PatternHistory";
inline constexpr char kSettingLastPattern[] = "LastPattern";
inline constexpr char kSettingDirHistory[] = "DirHistory";
inline constexpr char kSettingLastDir[] = "LastDir";
inline constexpr char kSettingNameHistory[] = "NameHistory";
inline constexpr char kSettingLastName[] = "LastName";
// The indexes of the extension box's checked entries.
inline constexpr char kSettingExtSelection[] = "ExtSelection";
// The SearchType the window starts with (type 0 is not offered: it reads as 2).
inline constexpr char kSettingSearchType[] = "SearchType";

// A message the user silenced for good is remembered as a setting named by its
// text id in decimal, with the value "1".
inline QString SilentMessageSetting(qint32 textId) {
    return QString::number(textId);
}

// The Julian day of the program's last start (the daily start event).
inline constexpr char kSettingLastStartDay[] = "LastStartDay";
// Usage counters of the day: searches started and previews opened.
inline constexpr char kSettingSearchCount[] = "SearchCount";
inline constexpr char kSettingPreviewCount[] = "PreviewCount";
// "0": the preview keeps a tab per opened result; a single viewer otherwise.
inline constexpr char kSettingSingleViewer[] = "SingleViewer";
// "0" hides the preview's lower pane; shown otherwise (its line numbers:
// kSettingLineNumbers).
inline constexpr char kSettingShowTextSnippet[] = "ShowTextSnippet";
