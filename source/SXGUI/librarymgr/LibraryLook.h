// The look the library dialogs share: their window flags, the style of their text
// fields and of their flat icon buttons.
#pragma once

#include <QtCore/qnamespace.h>

inline constexpr Qt::WindowFlags kLibraryDialogFlags = Qt::Dialog | Qt::WindowMinimizeButtonHint |
                                                       Qt::WindowMaximizeButtonHint |
                                                       Qt::WindowCloseButtonHint;
inline constexpr char kLibraryFieldStyle[] = "QLineEdit QAbstractItemView::item{height:20px;}";
inline constexpr char kLibraryFlatButtonStyle[] =
    "QPushButton { background-color: transparent; border-style: flat; border: 0px; "
    "text-align: center;}";
