// Serialised saves of the bookmark file (see the header).
#include "bookmark/BookmarkWriter.h"

#include <tinyxml2.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "bookmark/BookmarkEdits.h"
#include "bookmark/BookmarkFile.h"
#include "system/PrivateFileSave.h"
#include "thread/WorkerThread.h"

namespace {

// A save waits this long for the ones started before it; a local file write takes
// far less, so running out means a stuck file system.
constexpr std::chrono::minutes kTurnTimeout(2);

// Turns in start order: a ticket is taken on the UI thread when a save starts, the
// worker waits until every earlier ticket is done or was given up.
class CSaveTurns {
public:
    quint64 Take() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_next++;
    }

    bool Wait(quint64 ticket) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_turn.wait_for(lock, kTurnTimeout, [&] { return m_serving == ticket; })) {
            return true;
        }
        m_givenUp.insert(ticket);
        return false;
    }

    void Done() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++m_serving;
        while (m_givenUp.erase(m_serving) > 0) {
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    quint64 m_next = 0;
    quint64 m_serving = 0;
    std::set<quint64> m_givenUp;
};

CSaveTurns& Turns() {
    static CSaveTurns turns;
    return turns;
}

CBookmarkWriter::Result SaveNow(const QString& path, const CBookmarkEdits& edits,
                                const QString& rootTitle) {
    CBookmarkWriter::Result result;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const BookmarkRead read = ReadBookmarkFile(path, document, rootTitle);
    result.brokenAside = read.brokenAside;
    if (read.state == BookmarkRead::Unusable) {
        result.error = read.error;
        return result;
    }
    edits.ApplyTo(document);
    result.ok = SavePrivateFile(path, BookmarkText(document), &result.error);
    return result;
}

}  // namespace

CBookmarkWriter::Result CBookmarkWriter::Save(const QString& path, const CBookmarkEdits& edits,
                                              const QString& rootTitle) {
    Result result;
    const quint64 ticket = Turns().Take();
    // The task ends before the constructor returns, so it may fill the result; it
    // works on its own copies, since the dialog may load again meanwhile.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&result, path, edits, rootTitle, ticket] {
                          if (!Turns().Wait(ticket)) {
                              result.error = QStringLiteral("an earlier save did not finish");
                              return;
                          }
                          // The next save's turn comes also when this one throws.
                          const std::unique_ptr<CSaveTurns, void (*)(CSaveTurns*)> turn(
                              &Turns(), [](CSaveTurns* turns) { turns->Done(); });
                          result = SaveNow(path, edits, rootTitle);
                      });
    return result;
}
