// Free predicates over a file extension: which family of documents a suffix names.
// Document text access routes files by them, and the search program uses them for
// its file-type dialogs, icons, preview and search manager. Fixed tables, no state
// but the source-code list split once on first use; safe on any thread.
//
// Unless a predicate says otherwise the extension is compared lower-cased and
// without one leading point, so "DOCX", ".docx" and "docx" are the same.
#pragma once

#include <QString>
#include <QStringList>

// rtf odt fodt doc docx docm dot dotx dotm wpd wps wpt eid, or "doc" + at most one more.
bool IsWordExt(const QString& ext);
// xls xlsx xlt xltx xltm xlsm xlsb et eis ods fods, or "xls" + at most one more.
bool IsSheetExt(const QString& ext);
// odg fodg ppt pptx pptm pot potm potx pps ppsx ppsm odp fodp eip, or "ppt" + one more.
bool IsSlideExt(const QString& ext);
bool IsPdfExt(const QString& ext);
// fb2 mobi tcr chm prc djvu, any "azw…", any "…epub" (so kepub).
bool IsEbookExt(const QString& ext);
// mm smm eddx mmap emmx, any "…xmind".
bool IsMindMapExt(const QString& ext);
// Plain-text names, any "…txt", and every source-code extension.
bool IsTextExt(const QString& ext);
// Exact member of the source-code list, compared dotted and lower-cased (".py").
bool IsCodeExt(const QString& ext);
// Ends with an image extension, any case ("xjpeg" is one, "jpgx" is not).
bool IsImageSuffix(const QString& ext);

// The exact members of IsTextExt's tables (plain-text names and every source-code
// extension) and IsImageSuffix's endings, lower-case without the point: what a
// list of the readable types takes from these predicates, which cannot be listed.
QStringList TextExtList();
QStringList ImageExtList();
// Starts with "htm", "xht" or "shtm" after one leading point is dropped; case kept.
bool IsHtmlExt(const QString& ext);
// Starts with "mht" after one leading point is dropped; case kept.
bool IsMhtExt(const QString& ext);
