// The receiver of the change listener's batches: one call per changed path, on
// the listener's thread (the index manager's). Implemented by CWatcher.
#pragma once

#include <QString>

class IChangeHandler {
public:
    virtual ~IChangeHandler() = default;
    virtual void OnFileAdded(const QString& path) = 0;
    virtual void OnFileRemoved(const QString& path) = 0;
    virtual void OnFileModified(const QString& path) = 0;
};
