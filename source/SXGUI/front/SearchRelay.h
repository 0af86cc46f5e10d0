// The callback of one window search: the drive indexes and remote clients report
// to it, and it hands every report to the search counter tagged with the
// generation of its search, so reports of a replaced search are dropped. All
// relays share the window's search id, so a new search still replaces the older
// one inside every drive index and remote client.
//
// A relay stays alive as long as the search manager: a stopped search thread may
// still be inside a report when its search is replaced. Any thread.
#pragma once

#include "front/UiText.h"
#include "search/SearchCallBack.h"

class CSearchCounter;

class CSearchRelay : public ISearchCallBack {
public:
    CSearchRelay(CSearchCounter& counter, qint64 searchId, quint64 generation)
        : m_counter(counter), m_searchId(searchId), m_generation(generation) {}
    virtual ~CSearchRelay() = default;

    qint64 GetSearchId() override { return m_searchId; }
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override;
    void OnIndexSearchesStarted(int count) override;
    void OnIndexSearchFinished() override;
    void OnIndexStatus(const QString& drive, int status) override;
    void OnSearchDone(int code) override;

    quint64 Generation() const { return m_generation; }

private:
    CSearchCounter& m_counter;
    const qint64 m_searchId;
    const quint64 m_generation;
};

// The status text of a drive index's loading state; false for an unknown state.
bool IndexStatusText(const QString& drive, int status, UiText& text);
// The status text of a request's end code (8, 9, 10); false for the others.
bool SearchDoneText(int code, UiText& text);
