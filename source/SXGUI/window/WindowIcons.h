// The icons of the main window's toolbar buttons and menu entries that follow the
// style: each named action (or menu) is drawn in its icon role of the theme in
// force. Actions the window has not made yet are left for a later call. Main thread.
#pragma once

class QWidget;

// Draws the named entries of window for the style in force.
void DrawWindowIcons(QWidget* window);
