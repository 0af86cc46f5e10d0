// Whether a command-line argument reads the same, as UTF-8, whether it is taken as
// it is or decoded from the locale's encoding the way the framework decodes
// arguments: then sxformathelper needs no decoder (and none of the framework's
// libraries) for it. Answers only for what it is sure of: ASCII under an
// ASCII-based encoding, and well-formed UTF-8 under a UTF-8 locale, without a
// byte-order mark, surrogate or noncharacter, which a decoder may drop or replace.
// Pure functions, any thread.
#pragma once

#include <cstddef>

// The locale's encoding as nl_langinfo(CODESET) names it, after setlocale.
enum class LocaleEncoding { Utf8, AsciiBased, Other };
LocaleEncoding EncodingOfCodeset(const char* codeset);

bool IsPlainArgument(const char* argument, LocaleEncoding encoding);
