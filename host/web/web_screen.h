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
  // Whether a frame is on the canvas yet.
  bool Presented() const { return presented_; }

  // The picture of the frame presented last, as host/web/picture_bytes.h lays it out: for the
  // page's tests, which draw it with the window's screenshot code and compare the canvas.
  const std::vector<uint8_t>& PictureBytes();

 private:
  struct Renderer;
  std::unique_ptr<Renderer> renderer_;
  pc::Picture last_;  // the picture of the frame on the canvas
  std::vector<uint8_t> lastBytes_;
  bool presented_ = false;
};

}  // namespace host::web
