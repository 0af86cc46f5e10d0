// Captures the URLs a widget test's code hands to the desktop: while it lives,
// QDesktopServices::openUrl of the captured schemes ("file", "http", "https" by
// default) reaches Record instead of another program, and openUrl reports success.
// Main thread; one at a time.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace sxtest {

class UrlCapture : public QObject {
    Q_OBJECT
public:
    explicit UrlCapture(const QStringList& schemes = {QStringLiteral("file"),
                                                      QStringLiteral("http"),
                                                      QStringLiteral("https")});
    ~UrlCapture() override;

    const QList<QUrl>& Urls() const { return m_urls; }

public Q_SLOTS:
    void Record(const QUrl& url) { m_urls << url; }

private:
    QStringList m_schemes;
    QList<QUrl> m_urls;
};

}  // namespace sxtest
