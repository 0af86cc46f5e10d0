// The web addresses of the help menu and the update check. They are installation
// settings, empty by default (no row): nothing leaves the machine until an
// installation names an address, and an action without its address is disabled.
// An address is used only when it is https, or http to a loopback host (tests).
// Main thread (the settings store).
#pragma once

#include <QString>

// Settings store keys.
inline constexpr char kSettingHomePageUrl[] = "HomePageUrl";
inline constexpr char kSettingManualUrl[] = "OnlineManualUrl";
inline constexpr char kSettingFeedbackUrl[] = "FeedbackUrl";
inline constexpr char kSettingUpdateUrl[] = "UpdateUrl";
inline constexpr char kSettingUpdateUrl2[] = "UpdateUrl2";

class CWebAddresses {
public:
    // The stored address of key when it is usable, else empty.
    static QString Get(const char* key);
    // Whether address is https, or http to 127.0.0.0/8, ::1 or localhost.
    static bool IsUsable(const QString& address);
    // The web-site address (GetHomePageUrl): the same for every language.
    static QString HomePage() { return Get(kSettingHomePageUrl); }
};
