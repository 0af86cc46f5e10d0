// The search program's network reachability check (see NetworkProbe.h).
#include "window/NetworkProbe.h"

#include <QString>

#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/ReachabilityProbe.h"

bool IsNetworkReachable() {
    // Static, so that all callers share one probe and its kept answer; a probe made per call would
    // send a request every time.
    static CReachabilityProbe probe(kNetworkProbeReuseSec);
    QString url;
    if (!GetSettingValue(QString::fromLatin1(kSettingNetworkProbeUrl), url)) {
        return false;
    }
    return probe.IsReachable(url.trimmed());
}
