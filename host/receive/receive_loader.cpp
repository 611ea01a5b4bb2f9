#include "host/receive/receive_loader.h"

#include <dlfcn.h>

#include "host/plugin_path.h"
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
  const std::filesystem::path path = PluginPath(kPluginName);
  // Kept loaded until the process ends: the server's thread runs its code to the last moment.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "cannot load " + path.string() +
            " (the receiver, which needs libmicrohttpd12): " + (why ? why : "unknown error");
    return std::nullopt;
  }
  auto serve = reinterpret_cast<QuorvelinServeFn>(dlsym(handle, "QuorvelinServe"));
  if (!serve) {
    error = "the receiver plug-in " + path.string() + " has no QuorvelinServe";
    return std::nullopt;
  }
  return serve(&options, &board, &saveDir);
}

}  // namespace host::receive
