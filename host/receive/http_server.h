#pragma once
// The receiver on the wire: an HTTP/1.1 server (libmicrohttpd, one thread polling every
// connection) that hands each request to a Receiver, with a cap on connections, a deadline for
// each request to arrive whole, one log line per request, and an orderly stop on SIGTERM or
// SIGINT that finishes the requests in flight.

#include <filesystem>
#include <ostream>

#include "app/settings.h"
#include "host/receive/receive_options.h"

namespace host::receive {

// Serves until SIGTERM or SIGINT; returns the exit code (0 after an orderly stop, 2 when the
// address cannot be listened on). `log` takes the start-up line and the request lines.
int Serve(const ReceiveOptions& options, const app::Settings& board,
          const std::filesystem::path& saveDir, std::ostream& log);

}  // namespace host::receive
