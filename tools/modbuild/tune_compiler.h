#pragma once
// Builds a module in the sound kit's format (env/module_format.md) from a tune source: a text
// file with the song's settings, synthesized samples (pulse, saw, triangle, noise), instruments,
// patterns written as text, and the order list. See assets/music/quorvelin.tune for the syntax.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// How long the song runs, counted in ticks from the source (not by playing it).
struct SongTiming {
  uint32_t tickRate = 0;    // ticks per second
  uint64_t introTicks = 0;  // from the first order to the restart order
  uint64_t loopTicks = 0;   // from the restart order to the end, then round again
  uint32_t loopOrders = 0;  // orders in the loop
};

struct CompiledTune {
  std::vector<uint8_t> module;  // empty on error
  SongTiming timing;
  std::string error;    // "line N: what is wrong", empty on success
  std::string summary;  // one line per block with its offset and size
};

CompiledTune CompileTune(std::string_view source);

}  // namespace tools
