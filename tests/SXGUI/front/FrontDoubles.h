// Recording doubles of the window for the front end's tests: an IUiCallBack that
// keeps every text, status and row it receives, and a window object with the
// slots the relay object calls (message boxes and the start question), and the
// window as the program's local JSON-RPC service sees it (IGuiRpcWindow).
// OnResultRows/SetStatus/SetStatusbar come from any thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <mutex>

#include "front/GuiRpcWindow.h"
#include "front/UiCallBack.h"

namespace sxtest {

class RecordingUi : public IUiCallBack {
public:
    virtual ~RecordingUi() = default;
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void SetStatus(const quint32& status) override;
    void SetStatusbar(const UiText& text) override;

    // Forgets everything (as the window clears its list for a new search).
    void Clear();
    QList<UiText> Texts();
    UiText LastText();
    QList<quint32> Statuses();
    QSet<qint64> Ids();
    int RowCount();
    // Runs the event loop until status 0 arrived count times (bounded).
    bool WaitFinished(int count = 1, int timeoutMs = 60000);

private:
    std::mutex m_mutex;
    QList<UiText> m_texts;
    QList<quint32> m_statuses;
    QSet<qint64> m_ids;
    int m_rows = 0;
};

class RecordingWindow : public QObject {
    Q_OBJECT

public:
    bool m_answerStart = false;
    QList<QPair<qint32, bool>> m_shown;
    QList<qint32> m_closed;
    int m_asked = 0;

public slots:
    void onShowMsgBox(const qint32& textId, const bool& bForce) {
        m_shown.append({textId, bForce});
    }
    void onCloseMsgBox(const qint32& textId) { m_closed.append(textId); }
    bool onAskForStartSrv() {
        ++m_asked;
        return m_answerStart;
    }
};

// Records the service's calls of the window; a message box stays "open" (its own
// event loop runs, as a modal box's does) until the test releases it, within a
// bound. Main thread; Calls from any thread.
class RecordingRpcWindow : public IGuiRpcWindow {
public:
    bool SearchInFolder(const QString& qstrPath) override;
    bool SearchWithOptions(const QString& key, const QString& path, const QString& name,
                           const QString& exts, int type) override;
    bool ShowWindow() override;
    void ShowMessageBox(int nLangId, const QStringList& qslArg) override;

    QStringList Calls();

    std::atomic<bool> m_boxOpen{false};
    std::atomic<bool> m_release{false};

private:
    void Record(const QString& call);

    QMutex m_mutex;
    QStringList m_calls;
};

}  // namespace sxtest
