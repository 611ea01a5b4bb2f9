/*
 * Splits ADDR:PORT at the last colon and has inet_pton judge the host, so a host name is refused
 * without any lookup.
 */
#include "host/receive/receive_options.h"

#include <arpa/inet.h>

#include <charconv>

namespace host::receive {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  // [::1]:8737 gives host ::1, while a bare ::1:8737 is tried as IPv4 only and refused.
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  ListenAddress address{std::string(host), 0};
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  // from_chars stops quietly at the x of 80x, hence the end test; 70000 must fail here, or the
  // cast would make it 4464.
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || n > 65535) {
    return std::nullopt;
  }
  address.port = static_cast<uint16_t>(n);
  unsigned char scratch[16];
  const bool v4 = !bracketed && inet_pton(AF_INET, address.host.c_str(), scratch) == 1;
  const bool v6 = bracketed && inet_pton(AF_INET6, address.host.c_str(), scratch) == 1;
  if (!v4 && !v6) return std::nullopt;
  return address;
}

}  // namespace host::receive
