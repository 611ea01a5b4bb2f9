#include "host/receive/receive_loader.h"

#include <dlfcn.h>

#include "host/plugins/plugin_search.h"
#include "host/receive/plugin_abi.h"

namespace host::receive {

namespace {
constexpr const char* kPluginName = "libquorvelin-receive.so";
}

std::optional<int> RunReceiver(const ReceiveOptions& options, const app::Settings& board,
                               const std::filesystem::path& saveDir, unsigned euid,
                               std::string& error) {
  if (euid == 0 && !options.allowRoot) {
    error =
        "--receive refuses to run as root: a service open to the internet runs as an "
        "unprivileged user who may write the save directory (--allow-root overrides)";
    return std::nullopt;
  }
  // Found as every plug-in of the program is (host/plugins), and kept loaded until the process
  // ends: the server's thread runs its code to the last moment.
  std::string why;
  void* handle = plugins::LoadPlugin(plugins::PluginPlaces::ForThisProgram(), kPluginName, why);
  if (!handle) {
    error = "the receiver (which needs libmicrohttpd12) did not load: " + why;
    return std::nullopt;
  }
  auto serve = reinterpret_cast<QuorvelinServeFn>(dlsym(handle, "QuorvelinServe"));
  if (!serve) {
    error = std::string("the receiver plug-in has no QuorvelinServe");
    return std::nullopt;
  }
  return serve(&options, &board, &saveDir);
}

}  // namespace host::receive
