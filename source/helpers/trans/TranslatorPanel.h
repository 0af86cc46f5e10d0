// The interface of the translation panel that "libtrans.so.1" hands out through
// its one C entry point (see Trans.h). The panel is a QWidget that also derives
// from ITranslatorPanel; the search program reaches it by a cross-cast from the
// QWidget it gets. The order of the two virtual operations is what both sides
// rely on: keep it. Main thread.
#pragma once

class QString;

class __attribute__((visibility("default"))) ITranslatorPanel {
public:
    // Empties the panel; the search program does not call it.
    virtual void ClearText() = 0;
    // Shows text in the panel for translation.
    virtual void TranslateText(const QString& text) = 0;

protected:
    // The panel is deleted as the QWidget it also is.
    ~ITranslatorPanel() = default;
};
