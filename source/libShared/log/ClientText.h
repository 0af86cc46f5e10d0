// Text that came from another program (a JSON-RPC client's method name, path or id)
// made safe for one log line: ClientTextForLog escapes what could break the line or
// fake another one (line breaks, control characters, terminal escape sequences,
// invisible format characters) and cuts long text, so a client cannot flood the log
// or forge entries in it. Pure, any thread.
#pragma once

#include <QString>

// Characters of a client's text kept in a log line; the rest is cut, with the
// text's full length noted. Paths and method names are far shorter.
constexpr int kMaxClientTextChars = 200;

// The text with a backslash doubled, C0 controls and DEL as \xNN, and other
// characters that print nothing (C1 controls, format and bidi controls, line and
// paragraph separators, lone surrogates, unassigned and private-use code points) as
// \uNNNN (each half of a pair for those above U+FFFF). Longer text is cut after
// kMaxClientTextChars characters (never inside a pair) and ends in
// "… (N characters)" with N its full length.
QString ClientTextForLog(const QString& text);
