// The web search engines: the menus' order, one distinct lettered badge per
// engine, and a search that opens the engine's https address with the text
// percent-encoded (captured, never sent), or nothing for an unknown engine.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QUrl>

#include "UrlCapture.h"
#include "preview/WebSearchEngine.h"

namespace {

TEST(WebSearchEngine, EnginesAreListedByNameWithDistinctBadges) {
    const auto& engines = CWebSearchEngine::Instance()->GetEngines();
    const QStringList expected = {
        "Baidu",     "Bing",      "DuckDuckGo",    "Ecosia", "Google", "Qwant",  "Semantic Scholar",
        "StartPage", "Wikipedia", "Wolfram Alpha", "Yahoo",  "Yandex", "YouTube"};
    // Comparing whole lists makes a wrong order fail as well as a missing or an extra engine.
    EXPECT_EQ(engines.keys(), expected);
    QList<QImage> badges;
    for (auto it = engines.cbegin(); it != engines.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_TRUE(it->queryTemplate.startsWith("https://"));
        EXPECT_EQ(it->queryTemplate.count("%1"), 1);
        const QString address = CWebSearchEngine::Instance()->QueryAddress(it.key(), "x");
        // StrictMode matters: the default tolerant parsing would repair stray characters and hide
        // a malformed template.
        EXPECT_TRUE(QUrl(address, QUrl::StrictMode).isValid()) << address.toStdString();
        const QImage badge = it->icon.pixmap(32, 32).toImage();
        ASSERT_FALSE(badge.isNull());
        // A filled square with a white letter in its middle.
        EXPECT_EQ(qAlpha(badge.pixel(2, 16)), 255);
        // QImage compares by pixel content, and the list holds just the engines already visited,
        // so a badge is never compared with itself.
        EXPECT_FALSE(badges.contains(badge)) << "same badge as another engine";
        badges << badge;
    }
}

TEST(WebSearchEngine, SearchOpensTheEnginesAddressWithTheTextPercentEncoded) {
    struct Case {
        const char* engine;
        const char* text;
        const char* address;
    };
    // Reserved characters in the text must not act as URL syntax: "&" becomes %26 so it cannot
    // start another parameter, and a typed "%1" becomes %251 instead of being taken for the
    // template's placeholder. Unreserved "-._~" stay as they are.
    const Case kCases[] = {
        {"Google", "a b&c", "https://www.google.com/search?ie=UTF-8&q=a%20b%26c"},
        {"Bing", "caf\xc3\xa9 #1/2", "https://www.bing.com/search?q=caf%C3%A9%20%231%2F2"},
        {"DuckDuckGo", "x-y.z_~", "https://duckduckgo.com/?q=x-y.z_~"},
        {"Wikipedia", "%1 +", "https://en.wikipedia.org/w/index.php?search=%251%20%2B"},
        {"YouTube", "\xe4\xb8\xad",
         "https://www.youtube.com/results?search_query=%E4%B8%AD&sp=CAASAhAB&page="},
        {"Semantic Scholar", "q=1;a", "https://www.semanticscholar.org/search?q=q%3D1%3Ba"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.engine);
        // A fresh capture for each case keeps the count below at one; it has to exist before the
        // search opens anything.
        sxtest::UrlCapture capture;
        EXPECT_TRUE(
            CWebSearchEngine::Instance()->SearchOnline(c.engine, QString::fromUtf8(c.text)));
        // Fatal on a mismatch, because at(0) needs an entry.
        ASSERT_EQ(capture.Urls().size(), 1);
        // FullyEncoded keeps the escapes; the default form would decode some, such as %20 to a
        // blank.
        EXPECT_EQ(capture.Urls().at(0).toString(QUrl::FullyEncoded), QString(c.address));
    }
}

TEST(WebSearchEngine, AnUnknownEngineOpensNothing) {
    sxtest::UrlCapture capture;
    // Near misses of "Google" show that names match exactly, with no case folding, trimming or
    // removal of a menu's "&".
    for (const char* name : {"google", "Google ", "", "&Google"}) {
        EXPECT_FALSE(CWebSearchEngine::Instance()->SearchOnline(name, "text")) << name;
        EXPECT_TRUE(CWebSearchEngine::Instance()->QueryAddress(name, "text").isEmpty()) << name;
    }
    EXPECT_TRUE(capture.Urls().isEmpty());
}

}  // namespace
