// The hostile set of "serlix-bench hostile": per case a folder of hostile files
// and a few good files beside them, and a list of the good files, "<folder>.good"
// beside the folder (so it is not indexed): one line per file, its path relative
// to the folder, a tab, a word that only that file holds.
//   "huge_image"   a 995 KB PNG declaring 32000 x 32000 grey pixels (zlib of zeros)
//                  and a JPEG declaring 30000 x 30000
//   "big_mindmap"  a 120 MiB FreeMind mind map of flat nodes
//   "archive_bomb" an 8 MB zip of 32 members of 256 MiB of zeros (8 GiB), and a
//                  tar.bz2 of 8 copies of a zip of 4 such members (8 GiB nested)
//   "sparse_pdf"   a 1 GiB sparse PDF (a small valid PDF, then a hole) and 15
//                  scanned-looking PDFs, image-only pages of one word each: good
//                  files, found only through OCR
//   "many_files"   a control: 1,000 small text files, nothing hostile
// Every case also holds two text files and a Word document, each with a word of
// its own. Main thread, under a QGuiApplication.
#pragma once

#include <QString>
#include <QStringList>

QStringList HostileCaseNames();
// Writes the case's files into folder (made when missing) and its list of good
// files; false (reported) when a file cannot be written.
bool BuildHostileCase(const QString& name, const QString& folder);
// The list of the good files of the case built in folder.
QString GoodListPath(const QString& folder);
