// Link recognition in one line; see the header.
#include "preview/TextLinks.h"

#include <QRegularExpression>

namespace {

// Sets map[whole match] = capture `target` (0 for the whole match) for every match.
void AddMatches(QMap<QString, QString>& links, const QString& line, const QString& pattern,
                int target, const QString& prefix = QString()) {
    const QRegularExpression re(pattern);
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // An equal key replaces its earlier value, so where two patterns match the same characters
        // the later call in ExtractLinks decides the target.
        links.insert(m.captured(0), prefix + m.captured(target));
    }
}

// Markdown reference links "[label][ref]" whose "[ref]: target" stands in the same line.
void AddReferenceLinks(QMap<QString, QString>& links, const QString& line) {
    const QRegularExpression re(QStringLiteral("(\\[.*?\\]\\[(.+?)\\])"));
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QRegularExpression definition(QStringLiteral("\\[") +
                                            QRegularExpression::escape(m.captured(2)) +
                                            QStringLiteral("\\]: (.+)"));
        const QRegularExpressionMatch d = definition.match(line);
        if (d.hasMatch()) {
            links.insert(m.captured(0), d.captured(1));
        }
    }
}

}  // namespace

bool CTextLinks::IsUrl(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^\\w+:\\/\\/.+"));
    return re.match(s).hasMatch();
}

QMap<QString, QString> CTextLinks::ExtractLinks(const QString& line) {
    QMap<QString, QString> links;
    AddMatches(links, line, QStringLiteral("(<(.+?)>)"), 2);
    AddMatches(links, line, QStringLiteral("(\\[.*?\\]\\((.+?)\\))"), 2);
    AddMatches(links, line, QStringLiteral("\\b\\w+?:\\/\\/[^\\s]+[^\\s>\\)]"), 0);
    AddMatches(links, line, QStringLiteral("\\bwww\\.[^\\s]+\\.[^\\s]+\\b"), 0,
               QStringLiteral("http://"));
    AddReferenceLinks(links, line);
    return links;
}

QString CTextLinks::LinkAt(const QString& line, int column) {
    const QMap<QString, QString> links = ExtractLinks(line);
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const int begin = line.indexOf(it.key());
        if (begin >= 0 && begin <= column && column <= begin + it.key().size()) {
            return it.value();
        }
    }
    return QString();
}
