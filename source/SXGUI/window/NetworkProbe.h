// The search program's test whether its web endpoint can be reached, cheap enough
// to call before every feature that goes online (the update check, translation):
// one header-only request to the address of the setting "NetworkProbeUrl", its
// answer kept for 300 s (see ReachabilityProbe.h for the request and the reuse).
// Nothing leaves the machine unasked: without an address (no row or empty) the
// answer is false and no request is made. A changed address is asked at once.
// Any thread; blocks at most about 2 s while a request runs.
#pragma once

// The answer is reused this long so that features asking together cause one request.
inline constexpr long long kNetworkProbeReuseSec = 300;

bool IsNetworkReachable();
