// Every interface resource the program asks for by name is built in: icons that
// draw, the busy animation with all its frames, the window icon and the API page.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QMovie>

namespace {

// Loads resources from the compiled-in ":/ICO" tree by path and makes each one prove that it can
// be used, since a wrong path gives no error by itself in Qt. Icons are drawn to a pixmap, the
// animation is asked for its validity and frame count, and the page is read and searched for RPC
// method names. Most checks are EXPECT, so one run reports several broken resources; opening the
// page is an ASSERT because the searches after it need its bytes.
TEST(ResourceTest, EveryNamedInterfaceResourceIsBuiltIn) {
    // Names are relative to :/ICO/Resources/ and keep their extension, because the same base name
    // could exist in another format. An icon that is renamed or dropped must be changed here too.
    const char* kIcons[] = {"about.png",
                            "add.svg",
                            "adv_search.svg",
                            "adv_search_help.png",
                            "advace_search_guid.png",
                            "all.svg",
                            "all_sync.png",
                            "api.png",
                            "back.svg",
                            "bookmark_manager.png",
                            "books.png",
                            "browse_32.png",
                            "clear.png",
                            "cloud_data.svg",
                            "cmd.png",
                            "copy.png",
                            "copy_to.ico",
                            "csv.png",
                            "cut.png",
                            "double_quotes.svg",
                            "down.svg",
                            "favourite.png",
                            "feedback.png",
                            "file.png",
                            "find_48.png",
                            "find_case_black.svg",
                            "find_case_white.svg",
                            "find_regex_black.svg",
                            "find_regex_white.svg",
                            "find_whole_black.svg",
                            "find_whole_white.svg",
                            "finish.ico",
                            "font.png",
                            "forward.svg",
                            "global.png",
                            "history.svg",
                            "home.png",
                            "hotkey.svg",
                            "index_mgr.png",
                            "key.png",
                            "lock.png",
                            "minus.png",
                            "more_black.svg",
                            "more_white.svg",
                            "move_to.png",
                            "new.png",
                            "recycle.png",
                            "regex_search.svg",
                            "save.svg",
                            "share.png",
                            "stop_32.png",
                            "sync.png",
                            "theme.png",
                            "translate.png",
                            "up.svg",
                            "zoom_reset.svg",
                            "zoomin.svg",
                            "zoomout.svg"};
    for (const char* name : kIcons) {
        const QString path = QString(":/ICO/Resources/") + name;
        // A QIcon can be built from a path that does not load, so the test draws it: a null pixmap
        // shows a missing file or one that no image plugin can decode. The SVG entries therefore
        // also need Qt's SVG support at run time.
        EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull()) << name;
    }
    EXPECT_FALSE(QIcon(":/ICO/SXGUI.ico").pixmap(32, 32).isNull());
    QMovie busy(":/ICO/Resources/busy.gif");
    EXPECT_TRUE(busy.isValid());
    // A valid movie may still have lost frames, hence the exact count.
    EXPECT_EQ(busy.frameCount(), 12);
    QFile page(":/ICO/Resources/api_free.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    for (const char* method :
         {"Search", "GetResult", "GetFragment", "GetFragmentAll", "SyncIndex", "OCR"}) {
        // The prefix is joined to each name, so "OCR" is searched for as
        // "SXRpcServer.Searcher.V1.OCR"; a bare "OCR" elsewhere in the page does not count.
        EXPECT_TRUE(html.contains(QByteArray("SXRpcServer.Searcher.V1.") + method)) << method;
    }
}

}  // namespace
