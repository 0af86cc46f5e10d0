// The result list's export as the user sees it: a modal, cancellable busy dialog
// (title 1077, label 1330 with the file, cancel button 1360) while a worker thread
// writes the hits with CExportWriter; the calling thread keeps handling events in
// a local loop meanwhile (the list keeps making rows, searches keep reporting).
// Cancelling stops the writer before its next hit and leaves the target as it
// was. UI thread.
#pragma once

#include <QList>
#include <QString>

#include "search/SearchHit.h"

class IResultLookup;
class QWidget;

class CResultExport {
public:
    // parent: the result list (the dialog's parent). True only when the workbook
    // was written completely and now is path.
    static bool Run(QWidget* parent, IResultLookup& lookup, const QList<CSearchHit>& hits,
                    const QString& path, const QString& pattern);
};
