// Text-gathering helpers shared by the readers of sxformathelper: reading a file
// or an archive part's bytes, loading XML with pugixml's default options, taking a
// node's text and appending values one per line. Pure functions, one thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <pugixml.hpp>

// What the entry hands every reader: 6 MiB, counted in UTF-16 code units by the
// readers that honour it and in bytes by the PDF branch.
constexpr qint64 kTextLimit = 6291456;
// A single-file reader reads its document whole; larger files give no text, so a
// huge file cannot exhaust the machine's memory.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;
// A mind map's JSON, or a part of its zip parsed whole into a tree, costs several
// times its size in memory; real maps' parts are a few MiB. Larger ones are
// skipped, so one hostile map cannot take hundreds of megabytes.
constexpr qint64 kMaxParsedBytes = qint64(32) << 20;

// Whether what (a file or part of size bytes) may be parsed whole; when not, says
// so in one line on standard error.
bool FitsWholeParse(const QString& what, qint64 size);

// Appends value and one line feed.
void AppendLine(QString& text, const QString& value);
// The bytes before the first NUL (all of them when there is none).
QByteArray UpToNul(const QByteArray& bytes);
// Reads the whole file; false when it cannot be opened or is larger than maxBytes.
bool ReadFileBytes(const QString& path, QByteArray& bytes, qint64 maxBytes = kMaxFileBytes);
// The file's bytes up to the first NUL, decoded as UTF-8 (bad sequences become
// U+FFFD); empty when the file cannot be read.
QString ReadTextUpToNul(const QString& path);
// Loads bytes with pugixml's default options, UTF-8 or detected encoding. Callers
// query whatever was built, so the parse result is only returned.
bool LoadXml(pugi::xml_document& document, const QByteArray& bytes, bool autoEncoding);
// The value of the node's first character-data child (text or CDATA), or the
// node's own value when it is character data; empty when there is none.
QString NodeText(const pugi::xml_node& node);
// Evaluates xpath from node and appends NodeText of every selected node, in
// document order; a selected attribute gives its value. An XPath error ends the
// query and keeps what was appended.
void AppendQueryTexts(QString& text, const pugi::xml_node& node, const char* xpath);
