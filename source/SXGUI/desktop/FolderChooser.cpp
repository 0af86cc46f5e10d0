// The folder chooser's chain: helper, portal, Qt's dialog (see FolderChooser.h).
#include "desktop/FolderChooser.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWidget>
#include <cstring>

#include "core/AppPath.h"
#include "desktop/Appearance.h"
#include "desktop/LinuxDesktop.h"
#include "shm/ShareMemMgr.h"
#include "system/GuiSystemUtil.h"
#include "thread/WorkerThread.h"

namespace UtilGui {
namespace {

// The answer comes back in the same segment as the request, so this size limits both.
constexpr size_t kChooserSegmentSize = 4096;
const QString kGetExistingDirectory = QStringLiteral("GetExistingDirectory");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A variable set to an empty text counts as not set.
QString NativeHelperProgram() {
    const QString injected = qEnvironmentVariable("SX_NATIVE_HELPER_PROGRAM");
    return injected.isEmpty() ? JoinPath(GetProgramDir(), QStringLiteral("sxnativehelper"), false)
                              : injected;
}

// Runs task on a worker thread while this thread keeps serving events.
template <class Task>
void RunInLocalLoop(Task&& task) {
    // The object deletes itself, and its constructor returns only when the task has finished, so a
    // task may capture the caller's locals by reference. Other slots of this thread can run in the
    // meantime.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      std::forward<Task>(task));
}

// Disables the parent, when there is one, for as long as it lives.
class CDisabledParent {
public:
    // The parent must outlive this object, since the destructor uses the pointer again.
    explicit CDisabledParent(QWidget* parent) : m_pParent(parent) {
        if (m_pParent) {
            m_pParent->setEnabled(false);
        }
    }
    ~CDisabledParent() {
        if (m_pParent) {
            m_pParent->setEnabled(true);
        }
    }
    // A copy would enable the parent as soon as the copy died, while the dialog is still open.
    CDisabledParent(const CDisabledParent&) = delete;
    CDisabledParent& operator=(const CDisabledParent&) = delete;

private:
    QWidget* m_pParent;
};

// The answer's text: the segment's bytes trimmed and cut at the first zero byte.
QVariantMap ReadAnswer(const CShareMemMgr& segment) {
    // Zero bytes behind the JSON would make the parser reject it: '{"error":0}' followed by zeros
    // is cut to its 11 characters. Text that is not a JSON object gives an empty map, which
    // callers treat as no answer.
    QByteArray text = QByteArray(segment.GetAddress(), int(segment.GetSize())).trimmed();
    const int zero = text.indexOf('\0');
    if (zero >= 0) {
        text.truncate(zero);
    }
    return QJsonDocument::fromJson(text).object().toVariantMap();
}

// How the portal names a parent window: "x11:<hex id>" on X11, else nothing.
QString PortalParentWindow(QWidget* parent) {
    if (parent == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return QString();
    }
    // The portal needs a top-level window, while parent may be a child widget, hence window(). An
    // id of 62914567 becomes "x11:3c00007".
    return QStringLiteral("x11:%1").arg(qulonglong(parent->window()->winId()), 0, 16);
}

bool IsHelperDesktop() {
    return IsUos() || IsKylin() || IsDeepin();
}

}  // namespace

QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                             QFileDialog::Options options) {
    QString result;
    // A cancelled dialog also counts as an answer: the call returns true with an empty result, so
    // the user is not shown a second dialog by the next way in the chain.
    if (GetExistingDirectoryByHelper(result, parent, caption, dir, options) ||
        GetExistingDirectoryByBus(result, parent, caption, dir, options)) {
        return result.isEmpty() ? result : GetMainMountPath(result);
    }
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}

bool GetExistingDirectoryByHelper(QString& result, QWidget* parent, const QString& caption,
                                  const QString& dir, QFileDialog::Options options) {
    if (!IsHelperDesktop()) {
        return false;
    }
    const QVariantMap params{{QStringLiteral("parent"), 0},
                             {QStringLiteral("caption"), caption},
                             {QStringLiteral("dir"), dir},
                             {QStringLiteral("options"), uint(options)}};
    QVariantMap answer;
    {
        // The block ends the guard right after the call, so the parent is usable again before the
        // answer is examined.
        const CDisabledParent disabled(parent);
        answer = CallNativeHelper(kGetExistingDirectory, params, parent).toMap();
    }
    // The key's presence tells an answer from a failure, because a cancel carries the key with an
    // empty text. A failed call gives an invalid value, whose map is empty.
    if (!answer.contains(kGetExistingDirectory)) {
        return false;
    }
    result = answer.value(kGetExistingDirectory).toString();
    return true;
}

QVariant CallNativeHelper(const QString& method, const QVariant& params, QWidget* /*parent*/) {
    const QByteArray request =
        QJsonDocument(QJsonObject{{QStringLiteral("method"), method},
                                  {QStringLiteral("params"), QJsonValue::fromVariant(params)}})
            .toJson(QJsonDocument::Indented);
    // The helper needs a zero byte behind the request.
    if (size_t(request.size()) >= kChooserSegmentSize) {
        // A request of 4095 bytes still fits; one of 4096 would leave no room for the zero byte.
        return QVariant();
    }
    CShareMemMgr segment;
    if (!segment.CreateUnique(kChooserSegmentSize)) {
        return QVariant();
    }
    std::memcpy(segment.GetAddress(), request.constData(), size_t(request.size()));
    const QString program = NativeHelperProgram();
    const QString name = QString::fromStdString(segment.GetName());
    // execute() blocks until the helper ends, hence the worker thread. Its exit code is not
    // needed: if the helper cannot start, the segment still holds the request, which has no
    // "error" key and so yields an invalid value below.
    RunInLocalLoop([program, name] { QProcess::execute(program, {name}); });
    const QVariantMap answer = ReadAnswer(segment);
    bool isNumber = false;
    // A text that is no number converts to 0, which would pass for success without the isNumber
    // flag.
    const int error = answer.value(QStringLiteral("error")).toInt(&isNumber);
    if (!answer.contains(QStringLiteral("error")) || !isNumber || error != 0) {
        return QVariant();
    }
    return answer.value(QStringLiteral("result"));
}

bool GetExistingDirectoryByBus(QString& result, QWidget* parent, const QString& caption,
                               const QString& dir, QFileDialog::Options /*options*/) {
    // The folder goes as a byte array, not as a string, because file names need not be valid
    // UTF-8. With the closing zero byte, "/home" is sent as 6 bytes.
    QVariantMap options{{QStringLiteral("directory"), true},
                        {QStringLiteral("current_folder"), QFile::encodeName(dir) + '\0'}};
    // The window id is read here because widgets may be touched only on the main thread, not in
    // the task below.
    const QString parentWindow = PortalParentWindow(parent);
    const CDisabledParent disabled(parent);
    bool answered = false;
    // Starting from the caller's value keeps it unchanged when the user cancels. In
    // GetExistingDirectory that value is still empty, since a helper that failed has not set it.
    QString chosen = result;
    RunInLocalLoop([&] {
        answered = UtilLinux::CallFileChooser(
            chosen, QStringLiteral("org.freedesktop.impl.portal.desktop.gtk"), kPortalPath,
            QStringLiteral("org.freedesktop.impl.portal.FileChooser"), QStringLiteral("OpenFile"),
            caption, parentWindow, options);
    });
    result = chosen;
    return answered;
}

}  // namespace UtilGui
