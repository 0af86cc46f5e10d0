// The two keys of value protection (CValueCipher), as upper-case hexadecimal text
// of a 64-bit number (16 digits):
// - the settings key protects values this installation keeps for itself;
// - the library key protects library passwords, which travel between machines,
//   so it must be the same in every installation.
// Each is a setting whose default is built into the program; the setting (16
// hexadecimal digits) replaces the default when it is stored. Neither key is
// ever logged. Any thread; the settings store need not exist (defaults then).
#pragma once

#include <QString>

QString GetSettingCipherKey();
QString GetLibraryCipherKey();
