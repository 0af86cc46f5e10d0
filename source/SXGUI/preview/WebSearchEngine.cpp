// The web search engines; see the header.
#include "preview/WebSearchEngine.h"

#include <QDesktopServices>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "analytics/GAnalytics.h"

namespace {

struct EngineInfo {
    const char* name;
    const char* badge;  // letters on the icon
    QRgb color;         // the badge's colour
    const char* queryTemplate;
};

// In no particular order: the map sorts them by name.
const EngineInfo kEngines[] = {
    {"Google", "G", 0xff3b6fd8, "https://www.google.com/search?ie=UTF-8&q=%1"},
    {"Baidu", "B", 0xff2f3fb8, "https://www.baidu.com/s?wd=%1"},
    {"Bing", "B", 0xff138a8a, "https://www.bing.com/search?q=%1"},
    {"Yandex", "Y", 0xffd0352b, "https://yandex.com/search/?text=%1"},
    {"Yahoo", "Y", 0xff6a2fb0, "https://search.yahoo.com/search?p=%1"},
    {"DuckDuckGo", "D", 0xffd9642b, "https://duckduckgo.com/?q=%1"},
    {"Wikipedia", "W", 0xff555555, "https://en.wikipedia.org/w/index.php?search=%1"},
    // Videos only, sorted by relevance; the page parameter is left empty.
    {"YouTube", "YT", 0xffc8202a,
     "https://www.youtube.com/results?search_query=%1&sp=CAASAhAB&page="},
    {"Ecosia", "E", 0xff2e8b57, "https://www.ecosia.org/search?q=%1"},
    {"Qwant", "Q", 0xff3a5ba0, "https://www.qwant.com/?q=%1"},
    {"StartPage", "S", 0xff4a5fc1, "https://www.startpage.com/do/search?cat=web&query=%1"},
    {"Wolfram Alpha", "WA", 0xffc4501f, "https://www.wolframalpha.com/input?i=%1"},
    {"Semantic Scholar", "SS", 0xff1f6f8b, "https://www.semanticscholar.org/search?q=%1"},
};

// Badge sizes drawn, so menus at any scale pick a sharp one.
constexpr int kBadgeSizes[] = {16, 24, 32, 48, 64};

QPixmap DrawBadge(const QString& letters, const QColor& color, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal radius = size / 5.0;
    painter.drawRoundedRect(QRectF(0, 0, size, size), radius, radius);
    QFont font = painter.font();
    font.setBold(true);
    // Two letters share the width of one.
    font.setPixelSize(qMax(6, int(size * (letters.size() > 1 ? 0.45 : 0.65))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letters);
    return pixmap;
}

QIcon Badge(const QString& letters, const QColor& color) {
    QIcon icon;
    for (int size : kBadgeSizes) {
        icon.addPixmap(DrawBadge(letters, color, size));
    }
    return icon;
}

}  // namespace

CWebSearchEngine::CWebSearchEngine() {
    for (const EngineInfo& info : kEngines) {
        m_engines.insert(QString::fromLatin1(info.name),
                         {Badge(QString::fromLatin1(info.badge), QColor::fromRgba(info.color)),
                          QString::fromLatin1(info.queryTemplate)});
    }
}

QString CWebSearchEngine::QueryAddress(const QString& engine, const QString& text) const {
    const auto found = m_engines.constFind(engine);
    if (found == m_engines.cend()) {
        return QString();
    }
    // Everything but the unreserved characters is encoded, so the text cannot
    // end the parameter ("&", "#") or change the address.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    QString address = found->queryTemplate;
    return address.replace(QStringLiteral("%1"), encoded);
}

bool CWebSearchEngine::SearchOnline(const QString& engine, const QString& text) const {
    const QString address = QueryAddress(engine, text);
    if (address.isEmpty()) {
        return false;
    }
    GAnalytics::instance()->sendEvent(QStringLiteral("file_view"), QStringLiteral("search_online"));
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}
