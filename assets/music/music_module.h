#pragma once
// The background music: the sound kit's module built from assets/music/quorvelin.tune.

#include <cstddef>
#include <cstdint>
#include <span>

namespace assets {

constexpr size_t kMusicModuleSize = 3492;

// kMusicModuleSize bytes; start-up copies them to a paragraph in conventional memory.
extern const std::span<const uint8_t> MusicModule;

}  // namespace assets
