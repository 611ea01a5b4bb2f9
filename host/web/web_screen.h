#pragma once
// Frames for the page's canvas, drawn by the window front end's picture code: the same 9-dot
// cells, DAC colours, blink, cursor and panning, so the canvas matches the window's screenshot.

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/picture.h"

namespace host::web {

class WebScreen {
 public:
  WebScreen();
  ~WebScreen();
  WebScreen(const WebScreen&) = delete;
  WebScreen& operator=(const WebScreen&) = delete;

  // Renders the picture and hands the frame to the page.
  void Present(const pc::Picture& picture);

 private:
  struct Renderer;
  std::unique_ptr<Renderer> renderer_;
  std::vector<uint8_t> rgba_;  // the frame as the canvas takes it: R, G, B, A per pixel
};

}  // namespace host::web
