// The image tab on pictures made in the test: zoom limits and their actions, wheel
// steps around the pointer (and a horizontal turn that neither zooms nor
// scrolls), panning and the override cursor kept balanced, double-click fitting,
// Escape outside full screen; bounded loading (an oversized JPEG decodes reduced,
// other oversized pictures, a PNG bomb, truncated, empty, missing and oversized
// files show nothing); a stop from another thread while the worker is held; and a
// screenshot in build/screenshots/preview/.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <atomic>
#include <future>
#include <thread>

#include "ImageFixtures.h"
#include "PreviewTestSetup.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "preview/FileImageView.h"

namespace {

// The view with its wheel handler reachable, to see whether an event was taken.
class ProbeView : public CFileImageView {
public:
    using CFileImageView::CFileImageView;
    using CFileImageView::wheelEvent;
};

// A picture with something to look at: a gradient, a grid and circles.
QImage MakePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(20, 60, 140));
    gradient.setColorAt(1, QColor(240, 170, 40));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 120), 2));
    for (int x = 0; x < width; x += 50) {
        painter.drawLine(x, 0, x, height);
    }
    for (int y = 0; y < height; y += 50) {
        painter.drawLine(0, y, width, y);
    }
    painter.setBrush(QColor(200, 30, 60));
    painter.drawEllipse(QPoint(width / 3, height / 2), width / 8, width / 8);
    painter.setBrush(QColor(30, 160, 90));
    painter.drawEllipse(QPoint(2 * width / 3, height / 2), width / 10, width / 10);
    return image;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Each in a folder of its own: a test's pictures all stay until it ends.
QString WritePicture(const QString& name, const QByteArray& bytes) {
    static int made = 0;
    const QString path = sxtest::MakeTempDir(QString("picture-%1").arg(++made)) + "/" + name;
    EXPECT_TRUE(sxtest::WriteFile(path, bytes));
    return path;
}

void SendWheel(ProbeView& view, QPoint angle, QPointF at, bool* accepted) {
    QWheelEvent event(at, view.mapToGlobal(at.toPoint()), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setAccepted(false);
    view.wheelEvent(&event);
    *accepted = event.isAccepted();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class FileImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseTestLanguage();
        m_png = WritePicture("picture.png", Encoded(MakePicture(800, 600), "PNG"));
        m_view.resize(400, 300);
    }

    QString m_png;
    ProbeView m_view{nullptr};
};

TEST_F(FileImageViewTest, ALoadedPictureIsFittedToTheWidthWithItsActionsEnabled) {
    EXPECT_FALSE(m_view.ZoomInAction()->isEnabled());
    ASSERT_TRUE(m_view.LoadImage(m_png));
    EXPECT_TRUE(m_view.HasPicture());
    EXPECT_FALSE(m_view.IsFitToWindow());
    EXPECT_EQ(m_view.File(), m_png);
    for (QAction* action : m_view.widget()->actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_EQ(m_view.widget()->actions().size(), 6);
}

TEST_F(FileImageViewTest, ZoomStopsAtItsLimitsAndDisablesItsAction) {
    ASSERT_TRUE(m_view.LoadImage(m_png));
    for (int i = 0; i < 20; ++i) {
        m_view.ZoomIn();
    }
    EXPECT_DOUBLE_EQ(m_view.ScaleFactor(), CFileImageView::kMaxScale);
    EXPECT_EQ(m_view.widget()->size(), QSize(2400, 1800));
    EXPECT_FALSE(m_view.ZoomInAction()->isEnabled());
    EXPECT_TRUE(m_view.ZoomOutAction()->isEnabled());
    for (int i = 0; i < 30; ++i) {
        m_view.ZoomOut();
    }
    EXPECT_DOUBLE_EQ(m_view.ScaleFactor(), CFileImageView::kMinScale);
    EXPECT_EQ(m_view.widget()->size(), QSize(160, 120));
    EXPECT_FALSE(m_view.ZoomOutAction()->isEnabled());
    EXPECT_TRUE(m_view.ZoomInAction()->isEnabled());
}

TEST_F(FileImageViewTest, WheelNotchesZoomByQuarterStepsAndNeverScroll) {
    struct Case {
        QPoint angle;
        double factor;
        bool accepted;
    };
    const Case cases[] = {
        {{0, 120}, 1.25, true},    // one notch up
        {{0, 240}, 1.5625, true},  // two notches in one event
        {{0, -120}, 0.8, true},    // one notch down
        {{120, 0}, 1.0, true},     // horizontal only: taken, no zoom
        {{0, 0}, 1.0, false},      // nothing turned
        {{0, 40}, 1.0, false},     // a third of a notch rounds to none
    };
    ASSERT_TRUE(m_view.LoadImage(m_png));
    for (const Case& c : cases) {
        m_view.NormalSize();
        const int scrolled = m_view.verticalScrollBar()->value();
        bool accepted = false;
        SendWheel(m_view, c.angle, QPointF(0, 0), &accepted);
        EXPECT_NEAR(m_view.ScaleFactor(), c.factor, 1e-9) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(accepted, c.accepted) << c.angle.x() << "," << c.angle.y();
        if (c.factor == 1.0) {
            EXPECT_EQ(m_view.verticalScrollBar()->value(), scrolled);
        }
    }
}

TEST_F(FileImageViewTest, DraggingPansAndKeepsTheOverrideCursorBalanced) {
    ASSERT_TRUE(m_view.LoadImage(m_png));
    m_view.show();
    QWidget* viewport = m_view.viewport();
    m_view.NormalSize();
    m_view.horizontalScrollBar()->setValue(100);
    m_view.verticalScrollBar()->setValue(100);
    SendMouse(viewport, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);  // a second press
    ASSERT_TRUE(m_view.IsDragging());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    SendMouse(viewport, QEvent::MouseMove, {60, 70}, Qt::LeftButton);
    EXPECT_EQ(m_view.horizontalScrollBar()->value(), 140);
    EXPECT_EQ(m_view.verticalScrollBar()->value(), 130);
    SendMouse(viewport, QEvent::MouseButtonRelease, {60, 70}, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A release without a drag leaves someone else's cursor alone.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendMouse(viewport, QEvent::MouseButtonRelease, {60, 70}, Qt::LeftButton);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
}

TEST_F(FileImageViewTest, DraggingAPictureFittedToTheWindowDoesNotPan) {
    ASSERT_TRUE(m_view.LoadImage(m_png));
    m_view.FitToWindow();
    SendMouse(m_view.viewport(), QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    EXPECT_FALSE(m_view.IsDragging());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SendMouse(m_view.viewport(), QEvent::MouseButtonRelease, {100, 100}, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileImageViewTest, AViewDestroyedMidDragRestoresTheCursor) {
    {
        ProbeView view(nullptr);
        view.resize(300, 200);
        ASSERT_TRUE(view.LoadImage(m_png));
        view.NormalSize();
        SendMouse(view.viewport(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FileImageViewTest,
       DoubleClickAlternatesWindowAndWidthFitsAndEscapeOutsideFullScreenIsPassedOn) {
    ASSERT_TRUE(m_view.LoadImage(m_png));
    SendMouse(m_view.viewport(), QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton);
    EXPECT_TRUE(m_view.IsFitToWindow());
    EXPECT_LE(m_view.widget()->width(), 398);
    EXPECT_LE(m_view.widget()->height(), 298);
    SendMouse(m_view.viewport(), QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton);
    EXPECT_FALSE(m_view.IsFitToWindow());
    SendMouse(m_view.viewport(), QEvent::MouseButtonRelease, {50, 50}, Qt::LeftButton);

    const double scale = m_view.ScaleFactor();
    QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&m_view, &escape);
    EXPECT_FALSE(m_view.isFullScreen());
    EXPECT_DOUBLE_EQ(m_view.ScaleFactor(), scale);
}

TEST_F(FileImageViewTest, FullScreenReturnsIntoItsTabByEscapeOrByClosing) {
    QTabWidget tabs;
    tabs.addTab(new QWidget(), QStringLiteral("text"));
    auto* view = new CFileImageView(&tabs);
    tabs.insertTab(1, view, QStringLiteral("picture"));
    tabs.addTab(new QWidget(), QStringLiteral("density"));
    tabs.resize(500, 400);
    tabs.show();
    ASSERT_TRUE(view->LoadImage(m_png));
    for (const bool byClose : {false, true}) {
        view->ToggleFullScreen();
        ASSERT_TRUE(view->isWindow());
        EXPECT_TRUE(view->IsFitToWindow());
        EXPECT_EQ(tabs.count(), 2);
        if (byClose) {
            EXPECT_FALSE(view->close());  // never closed, given back
        } else {
            QKeyEvent escape(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(view, &escape);
        }
        EXPECT_FALSE(view->isWindow());
        ASSERT_EQ(tabs.count(), 3);
        EXPECT_EQ(tabs.indexOf(view), 1);
        EXPECT_EQ(tabs.tabText(1), QStringLiteral("picture"));
        EXPECT_EQ(tabs.currentWidget(), view);
    }
}

TEST_F(FileImageViewTest, PicturesWithinTheBudgetShowAndLargerJpegsShowReduced) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize shown;  // empty: nothing shown
    };
    const Case cases[] = {
        {"photo.jpg", Encoded(MakePicture(640, 480), "JPEG"), {640, 480}},
        {"photo.bmp", Encoded(MakePicture(320, 200), "BMP"), {320, 200}},
        {"black.png", sxtest::BlackPng(4000, 3000), {4000, 3000}},
        {"huge.jpg", sxtest::Jpeg(8000, 6000), {4000, 3000}},  // 48 MP at 1/2
        {"huge-progressive.jpg", sxtest::ProgressiveJpeg(8000, 6000), {}},
        {"tall.png", sxtest::BlackPng(6000, 5000), {}},  // 30 MP, no reduced decode
    };
    for (const Case& c : cases) {
        ProbeView view(nullptr);
        view.resize(400, 300);
        const bool shown = view.LoadImage(WritePicture(c.name, c.bytes));
        EXPECT_EQ(shown, !c.shown.isEmpty()) << c.name;
        if (shown) {
            // Full size: the label at scale 1.
            view.NormalSize();
            EXPECT_EQ(view.widget()->size(), c.shown) << c.name;
        }
    }
}

TEST_F(FileImageViewTest, BadFilesShowNothing) {
    const QByteArray png = Encoded(MakePicture(800, 600), "PNG");
    const QString sparse = sxtest::MakeTempDir("sparse") + "/large.png";
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        ASSERT_TRUE(file.resize((qint64(256) << 20) + 1));  // sparse: no blocks written
    }
    struct Case {
        const char* name;
        QString path;
        bool exists = true;
    };
    const Case cases[] = {
        {"truncated PNG", WritePicture("truncated.png", png.left(png.size() / 2))},
        {"0-byte picture", WritePicture("empty.png", QByteArray())},
        {"PNG claiming 20000x20000", WritePicture("bomb.png", sxtest::BlackPng(20000, 20000))},
        {"text named png", WritePicture("text.png", "not a picture at all")},
        {"missing file", sxtest::TestRoot() + "/no-such.png", false},
        {"file over 256 MiB", sparse},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(QFileInfo::exists(c.path), c.exists) << c.name;
        ProbeView view(nullptr);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(view.LoadImage(c.path)) << c.name;
        EXPECT_FALSE(view.HasPicture()) << c.name;
        // Refused from the header: no decode of a billion pixels (which takes seconds).
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
    }
}

// A member extractor that waits, on the worker, until the test lets it go, then
// hands over a copy of the picture in the temp folder.
struct HeldExtractor {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::atomic<bool> copied{false};
    QString picture;
    QString temp = GetTempPath("held/picture.png");

    // A new view loading through this extractor.
    static CFileImageView* View(const std::shared_ptr<HeldExtractor>& held) {
        auto* view = new CFileImageView(nullptr);
        view->SetMemberExtractor([held](qint64) {
            held->entered = true;
            held->released.wait();
            QDir().mkpath(QFileInfo(held->temp).path());
            QFile::copy(held->picture, held->temp);
            held->copied = true;
            return held->temp;
        });
        return view;
    }
    // Lets the worker go on and waits until it removed its temporary file.
    bool ReleaseAndWaitForCleanUp() {
        release.set_value();
        return sxtest::WaitUntil([this] {
            return copied && !QFileInfo::exists(QFileInfo(temp).path());  // file and folder
        });
    }
};

TEST_F(FileImageViewTest, AStopFromAnotherThreadEndsALoadWhileItsWorkerStillRuns) {
    auto held = std::make_shared<HeldExtractor>();
    held->picture = m_png;
    CFileImageView* view = HeldExtractor::View(held);
    std::thread stopper([view, held] {
        while (!held->entered) {
            std::this_thread::yield();
        }
        view->Stop();
    });
    EXPECT_FALSE(view->LoadArchiveMember(42));  // returns with the worker still held
    stopper.join();
    EXPECT_FALSE(view->HasPicture());
    delete view;  // nothing of the view is left to the worker
    // The worker loads the picture into nothing and removes its temporary file.
    EXPECT_TRUE(held->ReleaseAndWaitForCleanUp());
}

TEST_F(FileImageViewTest, AViewDeletedWhileItsLoadWaitsReturnsFalseAndLeavesTheWorkerAlone) {
    auto held = std::make_shared<HeldExtractor>();
    held->picture = m_png;
    CFileImageView* view = HeldExtractor::View(held);
    // Whoever serves events during the load deletes the view, as a closing window would.
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (held->entered && view) {
            delete view;
            view = nullptr;
        }
    });
    killer.start(5);
    EXPECT_FALSE(view->LoadArchiveMember(7));
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(held->ReleaseAndWaitForCleanUp());
}

TEST_F(FileImageViewTest, AStoppedViewLoadsNothing) {
    m_view.Stop();
    EXPECT_FALSE(m_view.LoadImage(m_png));
    EXPECT_FALSE(m_view.HasPicture());
}

TEST(FileImageViewScreenshot, APictureFittedToTheWidth) {
    sxtest::UseTestLanguage();
    const QString png = WritePicture("shot.png", Encoded(MakePicture(1200, 800), "PNG"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new CFileImageView(&window);
    layout->addWidget(view);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(view->LoadImage(png));
    view->ZoomOut();
    const QImage shot =
        sxtest::SaveScreenshot(&window, QStringLiteral("preview"), QStringLiteral("image-view"));
    ASSERT_FALSE(shot.isNull());
    // The picture's red circle is drawn.
    bool red = false;
    for (int y = 0; y < shot.height() && !red; y += 4) {
        for (int x = 0; x < shot.width() && !red; x += 4) {
            const QColor c = shot.pixelColor(x, y);
            red = c.red() > 150 && c.green() < 80 && c.blue() < 100;
        }
    }
    EXPECT_TRUE(red);
}

}  // namespace
