#pragma once
// Runs the receiver (--receive) from its plug-in (libquorvelin-receive.so, found where the SDL
// plug-in is), loaded only in this mode.

#include <filesystem>
#include <optional>
#include <string>

#include "app/settings.h"
#include "host/receive/receive_options.h"

namespace host::receive {

// The exit code of the receiver's run; nullopt (with `error` set) when it may not start (as root
// without allowRoot) or its plug-in cannot be loaded. `euid`: the user the process runs as.
std::optional<int> RunReceiver(const ReceiveOptions& options, const app::Settings& board,
                               const std::filesystem::path& saveDir, unsigned euid,
                               std::string& error);

}  // namespace host::receive
