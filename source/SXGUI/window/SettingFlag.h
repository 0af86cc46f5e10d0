// On/off settings of the menus: stored as "1" or "0"; read as on when the stored
// text (or the fallback when there is none) is a non-zero number. Any thread.
#pragma once

bool IsSettingOn(const char* name, const char* fallback);
bool StoreSettingFlag(const char* name, bool on);
