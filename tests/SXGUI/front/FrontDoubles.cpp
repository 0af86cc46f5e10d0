// Recording doubles of the window; see the header.
#include "FrontDoubles.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>
#include <mutex>

#include "TestEnvironment.h"

namespace sxtest {

// Stores what the code under test reports, so that a test can wait for it and inspect it
// afterwards. Calls may arrive on another thread than the test's, so the lists are written and
// read under a mutex, and the getters hand out copies. The window double also imitates a modal
// message box by running a nested event loop until the test releases it.
void RecordingUi::OnResultRows(const QList<CSearchHit>& rows) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CSearchHit& hit : rows) {
        m_ids.insert(hit.fileId);
    }
    // Rows are counted with repeats while the ids form a set: two rows of one file give one id and
    // two rows.
    m_rows += rows.size();
}

void RecordingUi::SetStatus(const quint32& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses << status;
}

void RecordingUi::SetStatusbar(const UiText& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts << text;
}

void RecordingUi::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.clear();
    m_statuses.clear();
    m_ids.clear();
    m_rows = 0;
}

QList<UiText> RecordingUi::Texts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

UiText RecordingUi::LastText() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The id -1 stands for "no text yet", so a test can ask before the first report.
    return m_texts.isEmpty() ? UiText{-1, {}} : m_texts.last();
}

QList<quint32> RecordingUi::Statuses() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses;
}

QSet<qint64> RecordingUi::Ids() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ids;
}

int RecordingUi::RowCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
}

bool RecordingUi::WaitFinished(int count, int timeoutMs) {
    // Status 0 marks a finished search, so 2, 0, 1, 0 counts as two. Each poll copies the list and
    // lets go of the lock, so reports can still come in during the wait. Clear restarts the count.
    return WaitUntil([this, count] { return Statuses().count(0) >= count; }, timeoutMs);
}

namespace {

constexpr int kBoxLimitMs = 30000;

}  // namespace

bool RecordingRpcWindow::SearchInFolder(const QString& qstrPath) {
    Record("folder " + qstrPath);
    return true;
}

bool RecordingRpcWindow::SearchWithOptions(const QString& key, const QString& path,
                                           const QString& name, const QString& exts, int type) {
    Record(QString("search %1|%2|%3|%4|%5").arg(key, path, name, exts).arg(type));
    return true;
}

bool RecordingRpcWindow::ShowWindow() {
    Record("show");
    return true;
}

void RecordingRpcWindow::ShowMessageBox(int nLangId, const QStringList& qslArg) {
    // Recorded before the box is marked open, so a test that sees it open also finds the call.
    Record(QString("box %1 [%2]").arg(nLangId).arg(qslArg.join(',')));
    m_boxOpen = true;
    // The nested loop keeps this thread handling events, so further calls can arrive while the box
    // is open, as with a real modal box.
    QEventLoop box;
    QTimer poll;
    const QDeadlineTimer deadline(kBoxLimitMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The deadline ends the box after 30 seconds when no release comes, so a failed test does
        // not hang. If the release is already set, the box closes at the first tick, about 5 ms
        // after opening.
        if (m_release || deadline.hasExpired()) {
            box.quit();
        }
    });
    poll.start(5);
    box.exec();
    m_boxOpen = false;
}

QStringList RecordingRpcWindow::Calls() {
    QMutexLocker locker(&m_mutex);
    return m_calls;
}

void RecordingRpcWindow::Record(const QString& call) {
    QMutexLocker locker(&m_mutex);
    m_calls << call;
}

}  // namespace sxtest
