#pragma once
// How `quorvelin --receive` serves: where it listens and what it lets in. The command line fills
// it; the receiver plug-in runs with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::receive {

struct ReceiveOptions {
  bool enabled = false;                   // --receive
  std::string listen = "127.0.0.1:8737";  // ADDR:PORT, [IPv6]:PORT; port 0: any free one
  std::vector<std::string> allowOrigins;  // exact origins whose pages may send (CORS)
  bool trustProxy = false;                // take the sender from X-Forwarded-For
  bool allowRoot = false;
  unsigned maxConnections = 256;
  unsigned readTimeoutSeconds = 10;  // a whole request, headers and body, must arrive within it
  unsigned savesPerHour = 10;        // per sender address; 0: no limit
};

struct ListenAddress {
  std::string host;  // numeric: 127.0.0.1, ::1 (without brackets)
  uint16_t port = 0;
};

// "127.0.0.1:8737", "[::1]:8737", "0.0.0.0:0"; nullopt unless the host is a numeric IPv4 or
// IPv6 address and the port a number up to 65535.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

}  // namespace host::receive
