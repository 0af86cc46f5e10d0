// Sharing the parent's data root with a child test process; see the header.
#include "SharedDataRoot.h"

#include <QByteArray>

namespace sxtest {

namespace {
constexpr char kParentDataHome[] = "SX_TEST_PARENT_DATA_HOME";
}

QProcessEnvironment ParentDataRootEnv() {
    QProcessEnvironment env;
    env.insert(kParentDataHome, qEnvironmentVariable("XDG_DATA_HOME"));
    return env;
}

bool AdoptParentDataRoot() {
    const QByteArray parent = qgetenv(kParentDataHome);
    return !parent.isEmpty() && qputenv("XDG_DATA_HOME", parent);
}

}  // namespace sxtest
