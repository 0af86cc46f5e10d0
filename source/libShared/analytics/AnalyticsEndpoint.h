// Where usage reports go and whether that place can be reached.
//
// The collection endpoint speaks the Measurement Protocol: POST <base>/mp/collect
// ?measurement_id=<id>&api_secret=<secret> with a JSON body. The reachability probe
// asks for the headers of the probe address (no body), bounded by a 3 s connect
// and a 2 s total time-out; its answer is kept for the whole process and asked
// again only when more than 300 s have passed since the last probe.
//
// Test seams, read once per process from the environment (unset or empty: the
// built-in addresses and waits):
//   SX_ANALYTICS_PROBE_URL        the probe address
//   SX_ANALYTICS_URL              the collection base (scheme, host, port)
//   SX_ANALYTICS_POST_TIMEOUT_MS  how long a post may take before it counts as failed
// Neither the addresses with their query nor the secret are ever logged.
// Any thread; the probe blocks its caller (at most about 2 s) and serialises probes.
#pragma once

#include <QString>
#include <QUrl>

// A post that has moved no bytes for this long is given up and tried again later.
inline constexpr int kAnalyticsPostTimeoutMs = 30000;

// The collection URL for these installation values.
QUrl AnalyticsCollectUrl(const QString& measurementId, const QString& apiSecret);

// kAnalyticsPostTimeoutMs, or the test override.
int AnalyticsPostTimeoutMs();

// Whether the probe address answered: the last result while it is at most 300 s
// old, else a new probe.
bool IsAnalyticsEndpointReachable();
