// The preview's image tab: a picture file, or a picture inside an archive extracted
// to a temporary file, decoded and shown fitted to the view and then to the
// available width. The user pans by dragging, zooms with the wheel around the
// pointer (25 % a notch, between 0.2 and 3.0 times the picture's own size) and
// switches by double-click between the whole picture and the fitted width. Six
// actions (zoom, fit, normal size, full screen, open with the desktop's default
// application) are enabled once a picture loads; they are the label's context menu
// and, while the view has focus, their shortcuts work.
//
// Loading is bounded for hostile files (CPictureDecoder: header first, 24
// megapixels, 256 MiB) and runs on a worker (the member's extraction too) while
// this thread keeps serving events in a local loop. Stop, from any thread, makes a
// running load return false within kStopPollMs; the worker then finishes on its own
// and touches nothing of the view (it removes its temporary file itself).
//
// User-interface thread, except Stop (any thread: `alive` is atomic). The view
// never closes: a close request (the full-screen window's) returns it to its home.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class CImageLabel;
class QAction;
class QTabWidget;

class CFileImageView : public QScrollArea {
public:
    // Gives the temporary file a result inside an archive is extracted to (empty when
    // it cannot be); called on a worker.
    using MemberExtractor = std::function<QString(qint64 fileId)>;

    static constexpr double kMinScale = 0.2;
    static constexpr double kMaxScale = 3.0;
    static constexpr double kZoomInStep = 1.25;
    static constexpr double kZoomOutStep = 0.8;
    // How often a waiting load looks whether it was stopped.
    static constexpr int kStopPollMs = 20;
    // The most an archive member may take in memory while it is extracted.
    static constexpr qint64 kMemberMemoryLimit = qint64(128) << 20;

    explicit CFileImageView(QWidget* parent);
    // Restores the override cursor of a drag under way.
    ~CFileImageView() override;

    // Loads and shows the picture file; false when nothing is shown (refused, not
    // decodable, or stopped meanwhile).
    bool LoadImage(const QString& file);
    // The same for the result fileId inside an archive: extracted (nested levels in
    // memory only, at most kMemberMemoryLimit), loaded and its temporary file removed,
    // all on the worker.
    bool LoadArchiveMember(qint64 fileId);
    // Replaces the extractor (by default the desktop's ExtractArchiveItem).
    void SetMemberExtractor(MemberExtractor extractor);
    // Any thread: a running or later load returns false.
    void Stop() { alive = false; }

    void ScaleImage(double factor, double x, double y);
    static void AdjustScrollBar(QScrollBar* bar, double factor, double position);
    void ZoomIn();
    void ZoomOut();
    void NormalSize();
    void FitToWindow();
    void FitToWidth();
    void ToggleFullScreen();
    void OpenWithDefaultApplication();
    void SetActionsEnabled(bool enabled);

    double ScaleFactor() const { return scaleFactor; }
    bool IsFitToWindow() const { return fitToWindow; }
    bool IsDragging() const { return dragging; }
    bool HasPicture() const { return !m_pixmap.isNull(); }
    QString File() const { return m_file; }
    QAction* ZoomInAction() const { return m_actZoomIn; }
    QAction* ZoomOutAction() const { return m_actZoomOut; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* MakeAction(const char* text, QKeySequence::StandardKey key,
                        void (CFileImageView::*effect)());
    void PrepareLabel(const QString& file);
    // Runs work on a worker while this thread serves events; its picture, or none
    // when the view was stopped or deleted meanwhile.
    std::optional<QImage> RunLoad(std::function<QImage()> work);
    bool Show(QImage image);
    void EndDrag();
    void LeaveFullScreen();

    QWidget* m_parent;
    QWidget* m_homeWidget;
    QRect m_savedGeometry;
    QString m_file;
    QPixmap m_pixmap;
    CImageLabel* m_imageLabel;
    double scaleFactor = 1.0;
    bool fitToWindow = true;
    int m_panStartH = 0;
    int m_panStartV = 0;
    int m_panStartX = 0;
    int m_panStartY = 0;
    bool dragging = false;
    QAction* m_actOpen = nullptr;
    QAction* m_actZoomIn = nullptr;
    QAction* m_actZoomOut = nullptr;
    QAction* m_actFitToWindow = nullptr;
    QAction* m_actNormalSize = nullptr;
    QAction* m_actFullScreen = nullptr;

    // Where full screen returns to when the view was a tab: the tab widget, the
    // tab's place, title and icon.
    QPointer<QTabWidget> m_homeTabs;
    int m_homeTabIndex = -1;
    QString m_homeTabText;
    QIcon m_homeTabIcon;

    MemberExtractor m_extractMember;
    std::atomic<bool> alive{true};
};
