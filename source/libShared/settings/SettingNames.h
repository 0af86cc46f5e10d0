// Names shared by every program that opens the settings store: the store's file
// name, its version, the settings lock key and the names of the settings it is
// created with (with their default values). Readers of a setting still apply their
// own default when its row is missing; it must equal the one listed here.
// Constants only; any thread.
#pragma once

// The store file in the data root's configuration folder.
inline constexpr char kSettingsFileName[] = "serlix.sdb";
// Key of the cross-process settings lock (see CCrossProcessLock).
inline constexpr char kSettingsLockKey[] = "SX_SETLOCK";
// The store layout this release writes; the same number as the last component of
// the product version.
inline constexpr int kSettingsStoreVersion = 2398;

// The store version (decimal text).
inline constexpr char kSettingStoreVersion[] = "StoreVer";
// Where the index databases live: the data root's "data" folder.
inline constexpr char kSettingIndexDir[] = "IndexDbDir";
// "1": the index service's next sync re-enumerates every drive; it writes "0" back
// once indexing is done.
inline constexpr char kSettingForceRescan[] = "ForceRescan";
// The index service's schedule: "hh:mm" (daily at that minute) or a number of
// hours (every so many hours); anything else switches it off. No row by default:
// while it is missing the service keeps the schedule it has.
inline constexpr char kSettingIndexSchedule[] = "IndexSchedule";
inline constexpr char kSettingFitDpi[] = "FitDpiScale";                 // "1": high-DPI scaling
inline constexpr char kSettingSystemTray[] = "SystemTray";              // "1": close to the tray
inline constexpr char kSettingContextMenu[] = "ContextMenu";            // "1": file-manager entry
inline constexpr char kSettingContextMenuSetup[] = "ContextMenuSetup";  // "1": entry installed
inline constexpr char kSettingGpuBooster[] = "GpuBooster";              // "1": OCR on the GPU
inline constexpr char kSettingInverseMatch[] = "InverseMatch";          // "1": inverse search
inline constexpr char kSettingLineNumbers[] = "LineNumbers";            // "1": preview line numbers
inline constexpr char kSettingFloatPreview[] = "FloatPreview";          // "1": preview in a dock
inline constexpr char kSettingPreviewWordWrap[] = "PreviewWordWrap";    // preview wrap mode
// Least seconds between commits of the change listener; "0" keeps its own.
inline constexpr char kSettingCommitInterval[] = "CommitInterval";
inline constexpr char kSettingTrayHotkey[] = "TrayHotkey";          // key sequence text
inline constexpr char kSettingFirstSearchDay[] = "FirstSearchDay";  // Julian day number
// The search program's look: "0" none, "1" light, "2" dark. No row by default:
// the desktop's own theme decides then.
inline constexpr char kSettingUiTheme[] = "UiTheme";
// The font family the user chose for the search program. No row by default: the
// system's general font then.
inline constexpr char kSettingFontFamily[] = "UiFontFamily";
// Usage reporting: nothing is sent while either is empty.
inline constexpr char kSettingAnalyticsId[] = "AnalyticsMeasureId";
inline constexpr char kSettingAnalyticsSecret[] = "AnalyticsApiSecret";
// The address the search program's network check asks (IsNetworkReachable); no
// row or empty: the network counts as unreachable and nothing is sent.
inline constexpr char kSettingNetworkProbeUrl[] = "NetworkProbeUrl";

// "1": the store was re-created and no index rule could be read from the damaged
// store or its last good copy; nothing new is indexed and no index entry removed
// until a rule is set again (which removes the row). No row otherwise.
inline constexpr char kSettingIndexRulesLost[] = "IndexRulesLost";

// Optional overrides of the two value-protection keys (16 hexadecimal digits).
// They have no row: the built-in keys apply while they are missing.
inline constexpr char kSettingSettingsKey[] = "SettingCipherKey";
inline constexpr char kSettingLibraryKey[] = "LibraryCipherKey";

struct SettingDefault {
    const char* name;
    const char* value;
};

// The rows a new store gets after the version and the index folder, in order.
// An upgrade from below 1100 adds the last ten when they are missing.
inline constexpr SettingDefault kDefaultSettings[] = {
    {kSettingForceRescan, "0"},     {kSettingFitDpi, "1"},           {kSettingSystemTray, "1"},
    {kSettingContextMenu, "1"},     {kSettingContextMenuSetup, "0"}, {kSettingGpuBooster, "0"},
    {kSettingInverseMatch, "0"},    {kSettingLineNumbers, "1"},      {kSettingFloatPreview, "0"},
    {kSettingPreviewWordWrap, "1"}, {kSettingCommitInterval, "0"},   {kSettingTrayHotkey, ""},
    {kSettingFirstSearchDay, "0"},  {kSettingAnalyticsId, ""},       {kSettingAnalyticsSecret, ""},
};
