// The receiver's HTTP half, loaded with dlopen only for --receive, so that the other front ends
// start without libmicrohttpd and a board without it still runs the door.

#include <iostream>

#include "host/receive/http_server.h"
#include "host/receive/plugin_abi.h"

extern "C" {

__attribute__((visibility("default"))) int QuorvelinServe(
    const host::receive::ReceiveOptions* options, const app::Settings* board,
    const std::filesystem::path* saveDir) {
  return host::receive::Serve(*options, *board, *saveDir, std::cerr);
}

}  // extern "C"
