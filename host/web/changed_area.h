#pragma once
// What the page must draw again of a frame: the area of the picture that changed since the last.

#include <optional>

#include "host/web/page_scaler.h"
#include "pc/picture.h"

namespace host::web {

// The frame's pixels that differ between two pictures of the same geometry: cells that changed,
// blinking cells when the blink phase turned, the cursor's old and new cell. nullopt: the whole
// frame (another geometry, panning or scroll).
std::optional<PixelRect> ChangedArea(const pc::Picture& now, const pc::Picture& before);

}  // namespace host::web
