// The index service's name, shared by the service program and the programs that
// control it, and the user part of per-user service names. Any thread.
#pragma once

#include <sys/types.h>
#include <QString>

inline constexpr const char kIndexServiceName[] = "sxservice";

// kIndexServiceName, or the environment variable SX_SERVICE_NAME when set and not
// empty (read once per process).
QString IndexServiceName();

// The account name of uid as the account database has it, or the decimal uid when
// the database has no entry for it.
QString AccountNameOrUid(uid_t uid);
