#pragma once
// The entry point of the receiver plug-in (libquorvelin-receive.so, which brings libmicrohttpd),
// for the loader in receive_loader.h. Both sides are built together from one tree, so C++ types
// cross the boundary unchanged.

#include <filesystem>

#include "app/settings.h"
#include "host/receive/receive_options.h"

extern "C" {
// Serves until SIGTERM or SIGINT, logging on standard error; returns the exit code.
using QuorvelinServeFn = int (*)(const host::receive::ReceiveOptions*, const app::Settings*,
                                 const std::filesystem::path*);
}
