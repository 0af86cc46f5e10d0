// Makes the document of a file that a walk, a request or the watcher found. A
// file whose name is not valid UTF-8 is known by its decoded path (see
// core/NativePath.h), which cannot be opened: its document reads the file through
// a link in the temp folder that points at the name's bytes, so extractor
// programs and OCR reach it too; the link goes with the document.
// Any thread.
#pragma once

#include <QString>
#include <boost/shared_ptr.hpp>

class CDocFile;

boost::shared_ptr<CDocFile> MakeEnumeratedDoc(const QString& path, const QString& suffix,
                                              qint64 modifyTime, qint64 size);
