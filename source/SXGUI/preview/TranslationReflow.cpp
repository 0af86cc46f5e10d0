// The reflow of text sent for translation; see the header.
#include "preview/TranslationReflow.h"

#include <QRegularExpression>

QString ReflowForTranslation(const QString& selected) {
    static const QRegularExpression formFeeds(QStringLiteral("\\f+"));
    static const QRegularExpression tabs(QStringLiteral("\\t{2,}"));
    // Horizontal white space (\s without the line ends and form feed) and bars.
    static const QRegularExpression trailing(
        QStringLiteral("(?:[^\\S\\n\\r\\f]|\\|)+(?=\\r?\\n|\\r)"));
    static const QRegularExpression blankLines(QStringLiteral("\\n{3,}"));
    QString text = selected;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(formFeeds, QStringLiteral("\n\n"));
    text.replace(tabs, QStringLiteral("\t"));
    text.replace(trailing, QString());
    text.replace(blankLines, QStringLiteral("\n\n"));
    text = text.trimmed();
    if (text.size() <= kTranslateLimit) {
        return text;
    }
    const int cut =
        text.at(kTranslateLimit - 1).isHighSurrogate() ? kTranslateLimit - 1 : kTranslateLimit;
    return text.left(cut);
}
