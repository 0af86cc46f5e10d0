// URL capture of the widget tests (see UrlCapture.h).
#include "UrlCapture.h"

#include <QDesktopServices>

namespace sxtest {

UrlCapture::UrlCapture(const QStringList& schemes) : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) {
        QDesktopServices::setUrlHandler(scheme, this, "Record");
    }
}

UrlCapture::~UrlCapture() {
    for (const QString& scheme : m_schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

}  // namespace sxtest
