// CSearchPrivate's programming-interface operations (declared in SearchPrivate.h):
// count, page and snippet run as tasks of the global thread pool
// (ThreadGetSearchResultCountV3.h, ThreadGetSearchResultV3.h, ThreadGetSnippetV3.h);
// the fragment search runs two worker threads one after the other (hit search, then
// fragment building). The calling thread waits for each in a nested event loop, and
// reads what the work produced only when it has finished: work whose wait ended
// early (the application quitting) writes into state that it shares, never into the
// caller's variables.
#include <QMap>
#include <atomic>
#include <memory>

#include "search/FragmentBuilder.h"
#include "search/HitOffsets.h"
#include "search/SearchCallBack.h"
#include "search/SearchPrivate.h"
#include "search/SearchV3Statements.h"
#include "search/ThreadGetSearchResultCountV3.h"
#include "search/ThreadGetSearchResultV3.h"
#include "search/ThreadGetSnippetV3.h"
#include "thread/WorkerThread.h"

namespace {

// What the fragment search's workers share with the caller.
struct FragmentState {
    QString text;  // stored content, first line included
    QMap<int, int> hits;
    QStringList fragments;
    std::atomic<bool> hitsFound{false};  // the hit search ended
    std::atomic<bool> built{false};      // the fragments were built
};

// Runs task on a worker thread started from inside a local event loop, which ends
// when the thread has finished; the worker deletes itself.
template <class Task>
void RunInLocalLoop(Task&& task) {
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      std::forward<Task>(task));
}

// Hands a task's pattern status to a caller that asked for it.
void SetStatus(int* status, int value) {
    if (status != nullptr) {
        *status = value;
    }
}

}  // namespace

int CSearchPrivate::GetSearchResultCountV3(const QString& pattern, const QString& filterDir,
                                           const QString& filterExt, const qint64& lastModifyBegin,
                                           const qint64& lastModifyEnd, int* status) {
    const SearchV3Request request{pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd};
    auto reply = std::make_shared<CThreadGetSearchResultCountV3::Reply>();
    SetStatus(status, 0);
    if (!reply->wait.StartAndWait(new CThreadGetSearchResultCountV3(
            reply, taskConnections, hitLists, indexFile, request))) {
        return 0;
    }
    SetStatus(status, reply->status);
    return reply->result;
}

int CSearchPrivate::GetSearchResultV3(QVariantList& rows, const QString& pattern,
                                      const QString& filterDir, const QString& filterExt,
                                      const int& limit, const int& offset, const int& order,
                                      const qint64& lastModifyBegin, const qint64& lastModifyEnd,
                                      int* status) {
    const SearchV3Request request{pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd};
    auto reply = std::make_shared<CThreadGetSearchResultV3::Reply>();
    SetStatus(status, 0);
    if (reply->wait.StartAndWait(new CThreadGetSearchResultV3(
            reply, taskConnections, hitLists, indexFile, request, limit, offset, order))) {
        rows << reply->rows;
        SetStatus(status, reply->status);
    }
    return 0;
}

void CSearchPrivate::GetSnippetV3(QString& snippet, const qint64& fileId, const QString& pattern,
                                  int* status) {
    auto reply = std::make_shared<CThreadGetSnippetV3::Reply>();
    SetStatus(status, 0);
    if (!reply->wait.StartAndWait(
            new CThreadGetSnippetV3(reply, taskConnections, indexFile, fileId, pattern))) {
        return;
    }
    SetStatus(status, reply->status);
    if (reply->hasRow) {
        snippet = reply->snippet;
    }
}

void CSearchPrivate::FragmentSearchV3(QStringList& fragments, const qint64& fileId,
                                      const QString& pattern, int mode, int maxCount, int* status) {
    fragments.clear();
    SetStatus(status, 0);
    if (!IsSearchV3PatternValid(pattern, mode)) {
        SetStatus(status, kSearchSyntaxError);
        return;
    }
    auto state = std::make_shared<FragmentState>();
    // Never waits for a busy index: no fragments then.
    if (!GetFileText(fileId, state->text, true)) {
        return;
    }
    RunInLocalLoop([this, state, fileId, pattern, mode] {
        if (state->text.size() > kFragmentMemoryTextLimit) {
            GetHitOffsets(state->hits, fileId, pattern, mode, state->text);
        } else {
            ::GetHitOffsets(state->hits, state->text, pattern, mode);
        }
        state->hitsFound = true;
    });
    if (!state->hitsFound || state->hits.isEmpty()) {
        return;
    }
    RunInLocalLoop([state, maxCount] {
        state->fragments = BuildFragments(state->text, state->hits, maxCount);
        state->built = true;
    });
    if (state->built) {
        fragments = state->fragments;
    }
}
