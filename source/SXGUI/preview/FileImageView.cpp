// The preview's image tab (see FileImageView.h).
#include "preview/FileImageView.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "desktop/FileOperations.h"
#include "preview/ImageLabel.h"
#include "preview/PictureDecoder.h"
#include "thread/WorkerThread.h"

// Loads a picture on a worker while the user-interface thread keeps serving events, then shows it
// in a label whose size is the zoom. LoadImage and LoadArchiveMember both pass through
// PrepareLabel, RunLoad and Show, which sets the pixmap and its first fit. From then on
// fitToWindow and scaleFactor describe the view and must agree with the label's size; fitting,
// zooming, panning and resizing read or change them. Full screen detaches the view from its
// parent, and LeaveFullScreen puts it back.
CFileImageView::CFileImageView(QWidget* parent)
    : QScrollArea(parent),
      m_parent(parent),
      m_homeWidget(parent),
      m_imageLabel(new CImageLabel()),
      m_extractMember([](qint64 fileId) {
          return UtilGui::ExtractArchiveItem(fileId, true, kMemberMemoryLimit);
      }) {
    setFocusPolicy(Qt::StrongFocus);
    m_actFullScreen = MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "Toggle &Fullscreen"),
                                 QKeySequence::FullScreen, &CFileImageView::ToggleFullScreen);
    m_actFitToWindow = MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "Zoom to Fit &Window"),
                                  QKeySequence::UnknownKey, &CFileImageView::FitToWindow);
    m_actZoomIn = MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "Zoom &In (25%)"),
                             QKeySequence::ZoomIn, &CFileImageView::ZoomIn);
    m_actZoomOut = MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "Zoom &Out (25%)"),
                              QKeySequence::ZoomOut, &CFileImageView::ZoomOut);
    m_actNormalSize = MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "&Normal Size"),
                                 QKeySequence::UnknownKey, &CFileImageView::NormalSize);
    m_actOpen =
        MakeAction(QT_TRANSLATE_NOOP("QScrollArea", "Open Image using &Default Application"),
                   QKeySequence::UnknownKey, &CFileImageView::OpenWithDefaultApplication);
    if (parent) {
        // A view left full screen is no child of its home: it goes with it.
        connect(parent, &QObject::destroyed, this, [this] {
            if (!parentWidget()) {
                deleteLater();
            }
        });
    }
}

CFileImageView::~CFileImageView() {
    EndDrag();
}

// Adds the action to two widgets: the label, whose actions form the context menu, and the view,
// whose focus makes the shortcut work. It starts disabled; PrepareLabel enables it.
QAction* CFileImageView::MakeAction(const char* text, QKeySequence::StandardKey key,
                                    void (CFileImageView::*effect)()) {
    // Owned by the parent as the file viewer expects; by the view when it has none.
    auto* action = new QAction(QIcon(), QCoreApplication::translate("QScrollArea", text),
                               m_parent ? static_cast<QObject*>(m_parent) : this);
    if (key != QKeySequence::UnknownKey) {
        action->setShortcut(key);
    }
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setEnabled(false);
    // The view is the connection's context: the action may belong to the parent and outlive the
    // view, and Qt then drops the connection instead of calling a dead object.
    connect(action, &QAction::triggered, this, [this, effect] { (this->*effect)(); });
    m_imageLabel->addAction(action);
    addAction(action);
    return action;
}

void CFileImageView::SetMemberExtractor(MemberExtractor extractor) {
    m_extractMember = std::move(extractor);
}

bool CFileImageView::LoadImage(const QString& file) {
    PrepareLabel(file);
    std::optional<QImage> image = RunLoad([file] { return CPictureDecoder::Load(file); });
    // An empty optional can mean that the view was deleted during the wait, so Show must stay
    // behind this test, or it would touch freed memory.
    return image && Show(std::move(*image));
}

bool CFileImageView::LoadArchiveMember(qint64 fileId) {
    PrepareLabel(QString());
    // Copied on this thread, so the worker reads no member of a view that may be gone;
    // SetMemberExtractor does not affect a load under way.
    const MemberExtractor extract = m_extractMember;
    std::optional<QImage> image = RunLoad([extract, fileId] {
        const QString temp = extract(fileId);
        if (temp.isEmpty()) {
            return QImage();
        }
        QImage loaded = CPictureDecoder::Load(temp);
        RemoveTempFile(temp, true);
        return loaded;
    });
    return image && Show(std::move(*image));
}

// Ignored size policies and scaled contents let the label take the size it is given and stretch
// the pixmap to it, which is how zooming works. The label has no parent until setWidget hands it
// to the scroll area, which then owns it.
void CFileImageView::PrepareLabel(const QString& file) {
    m_imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_imageLabel->setScaledContents(true);
    m_imageLabel->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    m_file = file;
    setAlignment(Qt::AlignCenter);
    SetActionsEnabled(true);
    if (widget() != m_imageLabel) {
        setWidget(m_imageLabel);
    }
    setStyleSheet(QStringLiteral("QAbstractScrollArea{background-color:transparent;}"));
    GAnalytics::instance()->sendEvent(QStringLiteral("file_view"), QStringLiteral("show_image"));
}

std::optional<QImage> CFileImageView::RunLoad(std::function<QImage()> work) {
    if (!alive) {
        return std::nullopt;
    }
    // The worker writes only into this shared slot, which outlives whichever side
    // lets go last: after a stop the view may be gone while the worker still runs.
    auto result = std::make_shared<QImage>();
    QEventLoop loop;
    auto* worker = new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::StartOnly,
                                     [result, work = std::move(work)] { *result = work(); });
    connect(worker, &CWorkerThread::done, &loop, &QEventLoop::quit);
    QTimer stopPoll;
    // Stop can come from another thread and sets just a flag, so the loop is left from here, on
    // the thread that runs it.
    connect(&stopPoll, &QTimer::timeout, this, [this, &loop] {
        if (!alive) {
            loop.quit();
        }
    });
    // Deleted meanwhile by whoever serves events here: this frame touches nothing of it.
    const QPointer<QScrollArea> self(this);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    stopPoll.start(kStopPollMs);
    loop.exec();
    // The pointer is tested first: alive is a member and cannot be read once the view is gone.
    if (!self || !alive) {
        return std::nullopt;  // the worker may still run: its slot is left to it
    }
    return std::move(*result);
}

bool CFileImageView::Show(QImage image) {
    if (image.isNull() || !alive) {
        return false;
    }
    // A 32-bit image becomes the pixmap's own pixels without a copy.
    m_pixmap = QPixmap::fromImage(std::move(image));
    if (m_pixmap.isNull()) {
        return false;
    }
    const bool wasBlocked = blockSignals(true);
    m_imageLabel->setPixmap(m_pixmap);
    // This fit must come first: FitToWidth works from the label's current width and scaleFactor,
    // which still describe the former state.
    FitToWindow();
    FitToWidth();
    // Scaling holds the middle of the view in place, but a new picture starts at its top.
    verticalScrollBar()->setValue(0);
    blockSignals(wasBlocked);
    update();
    return true;
}

// The factor multiplies the current scale, and (0, 0) stands for the middle of the view. At scale
// 2.5 a step of 1.25 asks for 3.125 and is cut to 3.0, so the scroll bars get the real ratio 1.2,
// not 1.25.
void CFileImageView::ScaleImage(double factor, double x, double y) {
    if (m_pixmap.isNull()) {
        return;
    }
    const double old = scaleFactor;
    scaleFactor = qBound(kMinScale, factor * old, kMaxScale);
    // Resized before the scroll bars move, because their range follows the label's size and
    // setValue cuts to that range.
    m_imageLabel->resize(int(std::lround(m_pixmap.width() * scaleFactor)),
                         int(std::lround(m_pixmap.height() * scaleFactor)));
    fitToWindow = false;
    const bool atPointer = x != 0 || y != 0;
    const double fx = atPointer && width() > 0 ? x / width() : 0.5;
    const double fy = atPointer && height() > 0 ? y / height() : 0.5;
    AdjustScrollBar(horizontalScrollBar(), scaleFactor / old, fx);
    AdjustScrollBar(verticalScrollBar(), scaleFactor / old, fy);
    m_actZoomIn->setEnabled(scaleFactor < kMaxScale);
    m_actZoomOut->setEnabled(scaleFactor > kMinScale);
}

// Keeps the content at the fraction position of the page in place. With value 100, page step 400,
// factor 1.25 and position 0.5, the content at 300 moves to 375; the new value 50 + 125 = 175
// again puts it 200 into the page.
void CFileImageView::AdjustScrollBar(QScrollBar* bar, double factor, double position) {
    bar->setValue(int(position * ((factor - 1) * bar->pageStep()) + factor * bar->value()));
}

void CFileImageView::ZoomIn() {
    ScaleImage(kZoomInStep, 0, 0);
}

void CFileImageView::ZoomOut() {
    ScaleImage(kZoomOutStep, 0, 0);
}

void CFileImageView::NormalSize() {
    m_imageLabel->adjustSize();
    m_imageLabel->resize(m_pixmap.size());
    fitToWindow = false;
    scaleFactor = 1.0;
}

// The resulting scale is not held to kMinScale and kMaxScale: a picture 10000 wide fitted to 800
// gives 0.08. The next ScaleImage brings it back into the range.
void CFileImageView::FitToWindow() {
    const QSize target(width() - 2, height() - 2);
    const QSize fitted = m_pixmap.size().scaled(target, Qt::KeepAspectRatio);
    m_imageLabel->resize(fitted);
    fitToWindow = true;
    if (m_pixmap.width() > 0) {
        scaleFactor = double(fitted.width()) / m_pixmap.width();
    }
}

// Turns the wanted width into a factor on the label's present width: a picture 1000 wide shown at
// 500 has scale 0.5, and with 900 available the factor 1.8 gives 0.9. The lower bound of 10
// prevents a division by zero.
void CFileImageView::FitToWidth() {
    const int parentWidth = m_parent ? m_parent->width() : width();
    const int available = qMax(0, parentWidth - verticalScrollBar()->width());
    const int label = qMax(10, m_imageLabel->width());
    ScaleImage(double(available) / label, 0, 0);
}

void CFileImageView::OpenWithDefaultApplication() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_file));
}

void CFileImageView::SetActionsEnabled(bool enabled) {
    for (QAction* action : {m_actOpen, m_actZoomIn, m_actZoomOut, m_actFitToWindow, m_actNormalSize,
                            m_actFullScreen}) {
        action->setEnabled(enabled);
    }
}

void CFileImageView::ToggleFullScreen() {
    if (isFullScreen()) {
        LeaveFullScreen();
        return;
    }
    m_savedGeometry = geometry();
    m_homeTabs = nullptr;
    // A tab page's parent is its tab widget's stack.
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) {
        m_homeTabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    }
    if (m_homeTabs) {
        // Read before setParent below: once the page has left the tab widget, indexOf would give
        // -1.
        m_homeTabIndex = m_homeTabs->indexOf(this);
        m_homeTabText = m_homeTabs->tabText(m_homeTabIndex);
        m_homeTabIcon = m_homeTabs->tabIcon(m_homeTabIndex);
    }
    setParent(nullptr);  // a tab widget drops the page's tab by itself
    // Set before the window grows, so that resizeEvent refits the picture to the screen.
    fitToWindow = true;
    showFullScreen();
}

void CFileImageView::LeaveFullScreen() {
    // Also null when the tab widget was destroyed meanwhile, as a QPointer holds it; the view then
    // goes to m_homeWidget.
    if (m_homeTabs) {
        // Back into its tab, not beside the tab widget.
        m_homeTabs->insertTab(m_homeTabIndex, this, m_homeTabIcon, m_homeTabText);
        m_homeTabs->setCurrentWidget(this);
        showNormal();
        return;
    }
    setParent(m_homeWidget);
    if (m_homeWidget && m_homeWidget->layout()) {
        m_homeWidget->layout()->addWidget(this);
    }
    setGeometry(m_savedGeometry);
    showNormal();
}

bool CFileImageView::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        if (isFullScreen()) {
            ToggleFullScreen();
        }
        event->ignore();  // never closed: only given back to its home
        return true;
    }
    return QScrollArea::event(event);
}

void CFileImageView::mousePressEvent(QMouseEvent* event) {
    // Set once per drag, so every override cursor set is restored exactly once.
    if (m_pixmap.isNull() || fitToWindow || dragging) {
        return;
    }
    m_panStartX = event->pos().x();
    m_panStartY = event->pos().y();
    m_panStartH = horizontalScrollBar()->value();
    m_panStartV = verticalScrollBar()->value();
    dragging = true;
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
}

void CFileImageView::mouseReleaseEvent(QMouseEvent*) {
    EndDrag();
}

// Shared by the button release and the destructor. The flag makes a second call do nothing, where
// an extra restore could remove a cursor set elsewhere.
void CFileImageView::EndDrag() {
    if (!dragging) {
        return;
    }
    dragging = false;
    QApplication::restoreOverrideCursor();
}

void CFileImageView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) {
        return;
    }
    // The picture follows the pointer: pressed at x 200 with the bar at 50 and moved to 170, the
    // bar goes to 200 + 50 - 170 = 80.
    horizontalScrollBar()->setValue(m_panStartX + m_panStartH - event->pos().x());
    verticalScrollBar()->setValue(m_panStartY + m_panStartV - event->pos().y());
}

void CFileImageView::mouseDoubleClickEvent(QMouseEvent*) {
    if (m_pixmap.isNull()) {
        return;
    }
    if (fitToWindow) {
        FitToWidth();
    } else {
        FitToWindow();
    }
}

void CFileImageView::wheelEvent(QWheelEvent* event) {
    // angleDelta counts eighths of a degree and a usual notch is 15 degrees, so 120 gives one
    // notch. Two notches in one event zoom by 1.25 squared, 1.5625. A delta of 40 rounds to no
    // notch, and the event stays unaccepted.
    const QPoint degrees(int(std::lround(event->angleDelta().x() * 0.125)),
                         int(std::lround(event->angleDelta().y() * 0.125)));
    const int horizontal = int(std::lround(degrees.x() / 15.0));
    const int vertical = int(std::lround(degrees.y() / 15.0));
    const QPointF at = event->position();
    if (vertical > 0) {
        ScaleImage(std::pow(kZoomInStep, vertical), at.x(), at.y());
    } else if (vertical < 0) {
        ScaleImage(std::pow(kZoomOutStep, -vertical), at.x(), at.y());
    }
    // The wheel never scrolls the view.
    event->setAccepted(vertical != 0 || horizontal != 0);
}

void CFileImageView::keyReleaseEvent(QKeyEvent* event) {
    if (isFullScreen() && event->key() == Qt::Key_Escape) {
        ToggleFullScreen();
        event->accept();
        return;
    }
    event->ignore();
}

// While the picture is fitted, a resize fits it again; otherwise its scale stays and the base
// class handles the new size.
void CFileImageView::resizeEvent(QResizeEvent* event) {
    if (fitToWindow && !m_pixmap.isNull()) {
        FitToWindow();
        return;
    }
    QScrollArea::resizeEvent(event);
}
