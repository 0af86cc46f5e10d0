// A search callback for tests that only construct and load a CSearch: it ignores
// every report. Any thread.
#pragma once

#include "search/SearchCallBack.h"

namespace sxtest {

class CQuietSearchCallBack : public ISearchCallBack {
public:
    qint64 GetSearchId() override { return 1; }
    void OnResultRows(const QList<CSearchHit>&) override {}
    void OnRowCount(int) override {}
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override {}
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int) override {}
};

}  // namespace sxtest
