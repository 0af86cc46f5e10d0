// The window's side of the search front end: what worker code reports to the
// main window. The search manager calls it from search threads, remote-client
// threads and its loading thread, so an implementation must only append rows
// under its own lock and turn the two status calls into queued signals.
// Any thread.
#pragma once

#include <QList>
#include <QtGlobal>

#include "front/UiText.h"
#include "search/SearchHit.h"

class IUiCallBack {
public:
    // A batch of hits of the running search (valid only during the call).
    virtual void OnResultRows(const QList<CSearchHit>& rows) = 0;
    // A state of the running search; 0: the search has finished.
    virtual void SetStatus(const quint32& status) = 0;
    // A text for the status bar.
    virtual void SetStatusbar(const UiText& text) = 0;

protected:
    // Never deleted through this interface.
    ~IUiCallBack() = default;
};
