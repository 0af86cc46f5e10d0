// Service names; see the header.
#include "service/ServiceName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

// Supplies the service name and the user part that goes with it. The static local is initialised
// once, even when threads race, so later environment changes go unnoticed.
QString IndexServiceName() {
    static const QString name = qEnvironmentVariableIsEmpty("SX_SERVICE_NAME")
                                    ? QString::fromLatin1(kIndexServiceName)
                                    : qEnvironmentVariable("SX_SERVICE_NAME");
    return name;
}

QString AccountNameOrUid(uid_t uid) {
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to report; cast to size_t, that would request an
    // impossible buffer.
    if (bufferSize <= 0) {
        bufferSize = 16384;
    }
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A missing entry also returns 0, with found left null.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QString::number(uid);
}
