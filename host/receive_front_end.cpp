// The receiver (--receive): the web page's applications over HTTP, saved into --save-dir.

#include <unistd.h>

#include <iostream>

#include "host/front_ends.h"
#include "host/option_rules.h"
#include "host/receive/receive_loader.h"

namespace host {

// Binds each option to its field of `options`, which must therefore outlive the parse; a field
// whose option is not given keeps its default from ReceiveOptions.
void AddReceiveOptions(CLI::App& cli, receive::ReceiveOptions& options) {
  auto* group = cli.add_option_group(
      "Receive", "the web page's applications over HTTP, saved as the door saves them");
  group->add_flag("--receive", options.enabled,
                  "Receive applications: HTTP POST /applications into --save-dir");
  group
      ->add_option("--listen", options.listen,
                   "ADDR:PORT to listen on (default 127.0.0.1:8737; [::1]:PORT for IPv6)")
      ->type_name("ADDRESS")
      ->check(Rule([](const std::string& v) -> std::string {
        if (receive::ParseListenAddress(v)) return {};
        return "'" + v + "' is not ADDR:PORT with a numeric address, as 127.0.0.1:8737";
      }));
  // Receiver::Allowed compares whole strings, so a trailing slash makes another origin. With none
  // given, no preflight succeeds, but a POST is not refused for its Origin.
  group
      ->add_option("--allow-origin", options.allowOrigins,
                   "Origin of the web page allowed to send (exact, as https://example.org; may "
                   "be repeated); POSTs from other pages' origins are refused")
      ->type_name("ORIGIN");
  // Behind a proxy the socket's peer is the proxy itself, so by that address its senders would
  // share one allowance of saves.
  group->add_flag("--trust-proxy", options.trustProxy,
                  "Take the sender's address from X-Forwarded-For (behind the site's own proxy)");
  group->add_flag("--allow-root", options.allowRoot, "Run even as root (not recommended)");
  group
      ->add_option("--max-connections", options.maxConnections,
                   "Connections served at once, 1 to 10000 (default 256; more wait their turn)")
      ->type_name("N")
      ->check(WholeNumber(1, 10000, "connections"));
  group
      ->add_option("--read-timeout", options.readTimeoutSeconds,
                   "Seconds a request may take to arrive whole, 1 to 600 (default 10)")
      ->type_name("SECONDS")
      ->check(WholeNumber(1, 600, "seconds"));
  // The range starts at 0, unlike the two above, because SaveLimiter takes 0 as no limit.
  group
      ->add_option("--saves-per-hour", options.savesPerHour,
                   "Applications saved per sender address in any hour (default 10; 0: no limit)")
      ->type_name("N")
      ->check(WholeNumber(0, 100000, "saves"));
}

// Returns the complaint, or nullopt when the options will do; whether the directory exists is not
// tested here.
std::optional<std::string> CheckReceiveOptions(const CommandLine& line) {
  if (line.saveDir.empty()) {
    return "--receive needs --save-dir DIR: the directory the applications are saved in";
  }
  return std::nullopt;
}

// Passes the effective user, the one whose rights apply when files are written, to RunReceiver's
// root check. Only a receiver that could not start goes to Refuse; once it has run, its exit code
// is returned unchanged, even when not zero.
int RunReceiveFrontEnd(const CommandLine& line, const app::Settings& settings) {
  std::string error;
  const auto result = receive::RunReceiver(line.receive, settings, line.saveDir, geteuid(), error);
  if (!result) return Refuse(error);
  return *result;
}

}  // namespace host
