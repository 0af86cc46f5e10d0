// The keys the global hot key cannot name through XStringToKeysym (the portable
// texts of Qt's special keys: "Esc", "PgUp", "Media Play"...): a table of pairs
// (X keysym, Qt key) of our own, from the X keysym names and Qt's key enum: editing
// and cursor keys, modifiers, the keypad, and the XF86 multimedia and launch keys.
// Looked up by Qt key from the first pair to the last; the first match wins (so the
// Qt Delete key gives Delete, not Clear, and Tab gives Tab, not KP_Tab).
// Constant data; any thread.
#pragma once

#include <QtGlobal>

struct X11KeyPair {
    quint32 keysym;
    int qtKey;
};

// The table in lookup order.
const X11KeyPair* X11KeyTable(int* count);
// The keysym of the first pair for qtKey; 0 (NoSymbol) when none has it.
quint32 FallbackKeysym(int qtKey);
