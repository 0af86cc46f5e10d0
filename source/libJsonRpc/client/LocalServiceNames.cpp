// Names and waits of the local JSON-RPC services (see LocalServiceNames.h).
#include "client/LocalServiceNames.h"

#include <QByteArray>

#include "core/AppPath.h"

namespace {

// Returns the variable's value only if it can serve as one path component: "test.sock" is used as
// is, while "a/b", "..", an empty or an unset value all give defaultName.
QString SocketNameFrom(const char* variable, const char* defaultName) {
    const QString name = qEnvironmentVariable(variable);
    const bool plain = !name.isEmpty() && !name.contains('/') && name != "." && name != "..";
    return plain ? name : QString(defaultName);
}

// 0 when the variable is unset or not a positive number.
int WaitOverrideMs(const char* variable) {
    bool ok = false;
    // A value that does not parse leaves ok false, and "-5" parses but is not positive, so both
    // end as 0, which callers read as "no override".
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : 0;
}

}  // namespace

QString IndexerSocketPath() {
    // The static is filled on the first call, so later changes to the environment have no effect.
    static const QString name = SocketNameFrom("SX_RPC_INDEXER_SOCKET", kIndexerServiceName);
    return GetRpcPath(name);
}

QString GuiSocketPath() {
    static const QString name = SocketNameFrom("SX_RPC_GUI_SOCKET", kGuiServiceName);
    return GetRpcPath(name);
}

int IndexerCallWaitMs() {
    static const int overrideMs = WaitOverrideMs("SX_RPC_INDEXER_WAIT_MS");
    return overrideMs > 0 ? overrideMs : kIndexerCallWaitMs;
}

int GuiAnswerWaitMs(int defaultMs) {
    static const int overrideMs = WaitOverrideMs("SX_RPC_GUI_WAIT_MS");
    // The override replaces either default: with 200 set, 5000 and 10000 both become 200.
    return overrideMs > 0 ? overrideMs : defaultMs;
}
