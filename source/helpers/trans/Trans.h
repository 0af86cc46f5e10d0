// The C entry point of "libtrans.so.1", our stand-in for the translation library
// the search program expects. The search program loads the library at run time
// by its path beside the program (or in its "lib" folder) and resolves this
// symbol; nothing links it. Main thread.
#pragma once

class QWidget;

// A new translation panel (a QWidget that is an ITranslatorPanel) without a parent;
// the caller owns it.
extern "C" QWidget* GetTranslator();
