// Saving a bookmark dialog's edits: on a worker thread of its own the bookmark file
// is read again as it is now, the dialog's edits are applied to that copy, and the
// result replaces the file whole (temporary file renamed over it, mode 0600). So a
// save never drops what the other dialog saved in between. Saves run one at a time,
// in the order they were started, whichever dialog starts them.
//
// Save is called on the UI thread and waits in a local event loop, so the windows
// keep working (another save may start meanwhile; it waits for its turn).
#pragma once

#include <QString>

class CBookmarkEdits;

class CBookmarkWriter {
public:
    struct Result {
        bool ok = false;
        QString error;        // why the file was not written
        QString brokenAside;  // a damaged file found and moved aside before writing
    };

    // Applies edits to the file at path (a missing or damaged file: to the empty
    // list whose root is titled rootTitle) and writes it.
    static Result Save(const QString& path, const CBookmarkEdits& edits, const QString& rootTitle);
};
