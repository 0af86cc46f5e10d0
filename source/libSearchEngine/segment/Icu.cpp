// Handing the program's ICU data package to ICU (see Icu.h).
#include "segment/Icu.h"

#include <unicode/udata.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>

namespace {

// Takes the ICU data out of a resource file beside the executable and offers it to ICU once,
// during construction. The resource is registered only long enough to copy its bytes.
const char kIcuResourceFile[] = "icudata.rcc";
const char kIcuDataResource[] = ":/icu/icudata.dat";

}  // namespace

CIcu::CIcu() {
    m_loaded = LoadData();
}

bool CIcu::LoadData() {
    const QString appDir = QCoreApplication::instance() != nullptr
                               ? QCoreApplication::applicationDirPath()
                               : QString();
    const QString rccPath =
        QDir::toNativeSeparators(QDir::cleanPath(appDir + QDir::separator() + kIcuResourceFile));
    if (!QResource::registerResource(rccPath)) {
        return false;
    }
    bool accepted = false;
    QFile data(kIcuDataResource);
    if (data.open(QIODevice::ReadOnly)) {
        // ICU keeps a pointer to these bytes, so they are copied into a member that outlives the
        // unregistering below.
        m_data = data.readAll();
        UErrorCode status = U_ZERO_ERROR;
        if (!m_data.isEmpty()) {
            udata_setCommonData(m_data.constData(), &status);
            accepted = U_SUCCESS(status);
        }
        if (accepted) {
            // Only after acceptance: limiting ICU to packages without one of ours could cut it off
            // from data files it would otherwise find.
            udata_setFileAccess(UDATA_ONLY_PACKAGES, &status);
        }
    }
    QResource::unregisterResource(rccPath);
    return accepted;
}
