// The index status bar (see IndexStatBar.h).
#include "window/IndexStatBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/AppPath.h"
#include "filetypes/Language.h"
#include "front/MsgLoopGlobal.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kDefaultPollMs = 1600;
// More than this still to index: the service has found new files, whose types
// the program should know.
constexpr qint64 kReloadExtsRemain = 1048576;
constexpr int kIconSide = 16;
// On destruction the probe thread is asked to quit, which also ends a wait for
// the service; this bounds the wait for that.
constexpr int kProbeQuitWaitMs = 5000;

// The environment variable is read once, on the first call, and the result is kept for the life of
// the process. Unset, non-numeric, zero or negative values fall back to 1600 ms.
int PollMs() {
    static const int ms = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_INDEX_STAT_POLL_MS", &ok);
        return ok && value > 0 ? value : kDefaultPollMs;
    }();
    return ms;
}

QString Text(const char* id) {
    CLanguage* language = CLanguage::Instance();
    return language ? language->GetText(QString::fromLatin1(id)) : QString();
}

QLabel* IconLabel(const QString& icon, const char* tipId) {
    auto* label = new QLabel();
    label->setPixmap(QIcon(icon).pixmap(kIconSide, kIconSide));
    label->setToolTip(Text(tipId));
    return label;
}

// The label of a parse kind in the detail tool tip; null for an unknown kind.
const char* ParseKindTextId(int kind) {
    // Kinds 0 and 4 share one label, so a detail holding both shows two lines that begin alike.
    switch (kind) {
        case 0:
        case 4:
            return "1433";
        case 1:
            return "1434";
        case 2:
            return "1435";
        case 3:
            return "1436";
        default:
            return nullptr;
    }
}

// One line per parse kind: files and bytes still to parse.
void AddParseLines(const QVariantMap& kinds, QStringList& lines) {
    for (auto it = kinds.constBegin(); it != kinds.constEnd(); ++it) {
        const char* id = ParseKindTextId(it.key().toInt());
        if (id == nullptr) {
            continue;
        }
        const QVariantMap values = it.value().toMap();
        // What is left is the total minus the finished part: nCountFile 120 and nFinishFile 45
        // give 75 files. A missing value counts as 0.
        const qint64 files =
            values.value("nCountFile").toLongLong() - values.value("nFinishFile").toLongLong();
        const qint64 bytes =
            values.value("nCountSize").toLongLong() - values.value("nFinishSize").toLongLong();
        lines << QString("%1:\t%2\t(%3)")
                     .arg(Text(id), QString::number(files), formatByteSize(bytes));
    }
}

}  // namespace

// The labels must exist before the probe can answer, and the probe must exist before the timer can
// ask it, hence this order. The first poll comes one full interval after construction.
CIndexStatBar::CIndexStatBar(QWidget* parent, std::function<bool()> serviceRunning)
    : QWidget(parent) {
    BuildLabels();
    m_pPollTimer = new QTimer(this);
    m_pPollTimer->setObjectName("PollTimer");
    m_pPollTimer->setInterval(PollMs());
    connect(m_pPollTimer, &QTimer::timeout, this, &CIndexStatBar::onSyncIndexStat);
    StartProbe(std::move(serviceRunning));
    m_pPollTimer->start();
}

// quit() ends the thread's event loop, and the finished signal then disposes of the probe. The
// thread object may be deleted only once it has really ended, because destroying a running QThread
// aborts the program; so it is deleted here only after a successful wait.
CIndexStatBar::~CIndexStatBar() {
    m_pProbeThread->quit();
    if (!m_pProbeThread->wait(kProbeQuitWaitMs)) {
        // Still inside a process check: let the thread finish and clean up alone.
        connect(m_pProbeThread, &QThread::finished, m_pProbeThread, &QObject::deleteLater);
        return;
    }
    delete m_pProbeThread;
}

void CIndexStatBar::BuildLabels() {
    m_pBusyLabel = new QLabel();
    auto* movie = new QMovie(":/ICO/Resources/busy.gif", QByteArray(), m_pBusyLabel);
    movie->setCacheMode(QMovie::CacheAll);
    m_pBusyLabel->setMovie(movie);
    movie->start();
    m_pBusyLabel->setToolTip(Text("1166"));
    m_pBusyLabel->hide();
    m_pFinishLabel = IconLabel(":/ICO/Resources/finish.ico", "1167");
    m_pStopLabel = IconLabel(":/ICO/Resources/stop_32.png", "1168");
    m_pStopLabel->hide();
    auto* icons = new QWidget();
    auto* iconLayout = new QVBoxLayout(icons);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    // The three icons share one column and the Show methods keep one of them visible at a time.
    // The finish icon is the one left visible at the start.
    for (QLabel* label : {m_pFinishLabel, m_pBusyLabel, m_pStopLabel}) {
        iconLayout->addWidget(label, 0, Qt::AlignCenter);
    }
    m_pTextLabel = new QLabel();
    m_pTextLabel->setMargin(0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addWidget(m_pTextLabel);
    layout->addWidget(icons);
    // Only these two labels get the fetched detail as their tip; the finish and stop icons keep
    // their fixed tool tips.
    m_pBusyLabel->installEventFilter(this);
    m_pTextLabel->installEventFilter(this);
}

void CIndexStatBar::StartProbe(std::function<bool()> serviceRunning) {
    // Created without a parent so that the thread can outlive the bar when the destructor's wait
    // runs out. The probe has no parent either, since an object with one cannot be moved to
    // another thread.
    m_pProbeThread = new QThread();
    m_pProbeThread->setObjectName("IndexStatProbe");
    m_pProbe = new CIndexStatProbe(std::move(serviceRunning));
    m_pProbe->moveToThread(m_pProbeThread);
    // The probe lives in the worker thread, so it is deleted through that thread's end and not by
    // the bar. Its answers arrive queued on the bar's own thread, which is why the flags here need
    // no lock.
    connect(m_pProbeThread, &QThread::finished, m_pProbe, &QObject::deleteLater);
    connect(m_pProbe, &CIndexStatProbe::msgPolled, this, &CIndexStatBar::onPolled);
    connect(m_pProbe, &CIndexStatProbe::msgDetail, this, &CIndexStatBar::onDetail);
    m_pProbeThread->start();
}

// isHidden() reflects the label's own hide and show calls, so the answer stays right while the bar
// or its window is not on screen.
bool CIndexStatBar::IsBusy() const {
    return !m_pBusyLabel->isHidden();
}

void CIndexStatBar::onSyncIndexStat() {
    // One poll at a time: ticks that come while an answer is outstanding are dropped, so a slow
    // probe does not build up a backlog. onPolled clears the flag.
    if (m_bPolling) {
        return;
    }
    m_bPolling = true;
    QMetaObject::invokeMethod(m_pProbe, &CIndexStatProbe::Poll, Qt::QueuedConnection);
}

void CIndexStatBar::ShowStopped() {
    // Clearing the flag makes the next finished reading go through ShowFinished again, with its
    // settings reload and signal.
    m_bFinished = false;
    m_pTextLabel->clear();
    m_pFinishLabel->hide();
    m_pBusyLabel->hide();
    m_pStopLabel->show();
}

void CIndexStatBar::ShowFinished() {
    m_pStopLabel->hide();
    m_pTextLabel->clear();
    m_pBusyLabel->hide();
    m_pFinishLabel->show();
    // The totals the service has written become visible.
    ReloadSettings();
    emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    m_bFinished = true;
}

void CIndexStatBar::ShowProgress(int progress) {
    m_pStopLabel->hide();
    m_pFinishLabel->hide();
    m_pBusyLabel->show();
    // The number is padded to three characters, so 7 gives "  7%" and 100 gives "100%".
    m_pTextLabel->setText(QString("%1%").arg(progress, 3));
    m_bFinished = false;
}

// The relay signals a reading asks for; false when the poll ends here.
bool CIndexStatBar::ApplyBlockOrAnswer(const IndexStatReading& reading) {
    // With neither the shared block nor a connection there is nothing to show: the text goes, but
    // the icon and the finished state stay as they were.
    if (!reading.bShared && !reading.bConnected) {
        m_pTextLabel->clear();
        return false;
    }
    // Catches a renewal that began and ended between two polls: the bar already shows finished,
    // yet the count has moved. When the bar is only now turning finished, ShowFinished sends the
    // signal instead.
    if (reading.bShared && reading.bFinished && m_bFinished &&
        reading.nRenewCount != m_nLastRenewCount) {
        emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    }
    if (!reading.bFinished && reading.nRemain > kReloadExtsRemain) {
        emit CMsgLoopGlobal::Instance()->msgReloadExts();
    }
    // Only a shared reading carries a count to remember; other readings leave the last one for the
    // next comparison.
    if (reading.bShared) {
        m_nLastRenewCount = reading.nRenewCount;
    }
    return true;
}

void CIndexStatBar::onPolled(const IndexStatReading& reading) {
    // Released before the reading is applied. The signal below follows each answer, even one that
    // changed nothing on the bar.
    m_bPolling = false;
    ApplyReading(reading);
    emit msgStatApplied();
}

void CIndexStatBar::ApplyReading(const IndexStatReading& reading) {
    if (!reading.bRunning) {
        // Later polls without the service change nothing.
        if (m_bServiceSeen) {
            m_bServiceSeen = false;
            ShowStopped();
        }
        return;
    }
    m_bServiceSeen = true;
    // ApplyBlockOrAnswer has to stay first in this test: it sends its signals and records the
    // renew count even when the bar already shows finished and the rest is skipped.
    if (!ApplyBlockOrAnswer(reading) || (reading.bFinished && m_bFinished)) {
        return;
    }
    // A progress above 100 is not shown; icons and state stay.
    if (reading.nProgress > 100) {
        m_pTextLabel->clear();
    } else if (reading.bFinished) {
        ShowFinished();
    } else {
        ShowProgress(reading.nProgress);
    }
}

bool CIndexStatBar::eventFilter(QObject* watched, QEvent* event) {
    const bool tipEvent = event->type() == QEvent::ToolTip || event->type() == QEvent::HoverEnter;
    if (!tipEvent || (watched != m_pBusyLabel && watched != m_pTextLabel)) {
        // Once the pointer has left the label, a detail still on its way is dropped in onDetail.
        if (event->type() == QEvent::Leave && watched == m_pTipLabel) {
            m_pTipLabel = nullptr;
        }
        return QWidget::eventFilter(watched, event);
    }
    // The detail comes later, from the probe thread; until then nothing is shown.
    m_pTipLabel = static_cast<QLabel*>(watched);
    // While a fetch is under way a further tip request only changes the target label, so the one
    // answer appears for the label asked about last.
    if (!m_bFetchingDetail) {
        m_bFetchingDetail = true;
        QMetaObject::invokeMethod(m_pProbe, &CIndexStatProbe::FetchDetail, Qt::QueuedConnection);
    }
    // Swallowing the event keeps Qt from showing the label's fixed tip before the detail arrives.
    return true;
}

void CIndexStatBar::onDetail(bool ok, int progress, const QVariantMap& detail) {
    m_bFetchingDetail = false;
    QLabel* label = m_pTipLabel;
    m_pTipLabel = nullptr;
    // The pointer may have left, or the busy label may have been hidden by a newer reading, while
    // the detail was being fetched.
    if (label == nullptr || !label->isVisible()) {
        return;
    }
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    if (!ok) {
        // Without an answer the label's own tip applies (the text label has none).
        QToolTip::showText(corner, label->toolTip(), label);
        return;
    }
    // The pre element keeps the tabs and line breaks of the text, which rich text would otherwise
    // fold into spaces.
    QToolTip::showText(corner, QString("<pre>%1</pre>").arg(DetailText(progress, detail)), this);
}

QString CIndexStatBar::DetailText(int progress, const QVariantMap& detail) {
    QStringList lines{QString("%1:\t%2%").arg(Text("1430"), QString::number(progress))};
    QString note;
    // The map runs in key order and a later stage overwrites the note of an earlier one. With
    // stages 1 and 3, text 1461 is set first and 1463 replaces it only if stage 3 holds kind "1";
    // otherwise 1461 remains.
    for (auto it = detail.constBegin(); it != detail.constEnd(); ++it) {
        const int stage = it.key().toInt();
        if (stage == 0 || stage == 1) {
            note = Text("1461");
        } else if (stage == 2) {
            note = Text("1462");
        } else if (stage == 3) {
            const QVariantMap kinds = it.value().toMap();
            AddParseLines(kinds, lines);
            if (kinds.contains("1")) {
                note = Text("1463");
            }
        }
    }
    if (!note.isEmpty()) {
        lines << QString() << note;
    }
    return lines.join('\n');
}
