// The one policy for opening a link found in previewed text, shared by Ctrl+click
// and the context menu: document content must not choose what the desktop
// launches. http and https open in the browser; any other scheme and every file
// target show the full target and open only when the user says Yes (No is the
// default); executables, scripts and .desktop launchers never open, nor do
// "file://.." and "file://attachments" targets. Nothing opens without the user's
// click that led here. Main thread.
#pragma once

#include <QString>

class QWidget;

class CLinkPolicy {
public:
    enum Verdict { Refuse = 0, Open = 1, Ask = 2 };

    // What the policy does with target.
    static Verdict Judge(const QString& target);

    // Carries the verdict out (the question box has parent as its parent); true when
    // target was a link at all (opened, declined or refused), false for no link.
    static bool Follow(const QString& target, QWidget* parent);
};
