// The client identity that usage reports carry: a random UUID made once per
// installation, so that no hardware address ever leaves the machine.
//
// Format: the file "analytics.id" in the data root's configuration folder, mode
// 0600, holding the UUID as 36 characters in braceless lower-case form
// ("8-4-4-4-12" hexadecimal digits), nothing else. A file that holds anything else
// is replaced by a new one.
// Any thread; two processes that make it at once agree on the first one written.
#pragma once

#include <QString>

inline constexpr char kAnalyticsClientIdFile[] = "analytics.id";

// The installation's client identity, made on first use; empty when it can be
// neither read nor made (logged).
QString GetAnalyticsClientId();
