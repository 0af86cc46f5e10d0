// The command-line help box: a modal dialog without parent, titled with text
// 1136, that lists the options "/?", "/s", "/d" and "/e" and three examples in
// the user's language. Main thread; returns when the box is closed.
#pragma once

#include <QString>

// The help text (texts 1129-1135 and the examples).
QString CommandLineHelpText();
// Sets the language up when that has not happened yet and shows the box.
void ShowCommandLineHelp();
