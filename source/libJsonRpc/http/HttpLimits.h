// Limits and defaults of the JSON-RPC HTTP interface: the port it listens on, the
// idle time after which a connection is dropped and the largest request body.
// The port and the idle time can be changed through environment variables, read
// once per process (a test seam): SX_RPC_HTTP_PORT and SX_RPC_HTTP_IDLE_MS.
// Any thread.
#pragma once

#include <QtGlobal>

// The search program's HTTP interface listens on 127.0.0.1 at this port.
constexpr quint16 kDefaultHttpPort = 9920;

// JSON-RPC calls are small; a larger body is refused with 413 before it is read.
constexpr qint64 kMaxHttpRequestBody = 1024 * 1024;

// A client that sends nothing for this long loses its connection, so half-sent
// requests and silent peers do not hold sockets for ever.
constexpr int kDefaultHttpIdleMs = 30000;

// The port to listen on: SX_RPC_HTTP_PORT when it holds a port number, else 9920.
quint16 HttpServerPort();

// The idle limit in ms: SX_RPC_HTTP_IDLE_MS when it holds a positive number, else 30000.
int HttpIdleTimeoutMs();
