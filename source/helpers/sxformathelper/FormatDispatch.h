// Chooses the reader of a special-format document by the end of its path (any
// letter case, first match in this order): .pdf (the PDF library), .ofd, .xmind,
// .mm, .mmap, .lighten, .eddx/.emmx, .enex, .ced, .enbx, .smm, else the binary
// text scan. Pure functions, any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Every reader: appends the document's text to text (empty on entry).
using FormatReader = void (*)(QString& text, const QString& path, qint64 limit);

struct FormatChoice {
    bool pdf = false;               // the PDF branch: the library's bytes as they are
    FormatReader reader = nullptr;  // else this reader's text, as UTF-8
};

FormatChoice ChooseFormat(const QString& path);

// Runs the chosen branch: the answer's bytes. Errors of the archive layer and of
// memory escape to the caller.
QByteArray ExtractAnswer(const QString& path);
