#pragma once
// Frames for the page's canvas, drawn by the window front end's picture code: the same 9-dot
// cells, DAC colours, blink, cursor and panning, so the canvas matches the window's screenshot.
// Only what changed is handed over (a blink of the cursor is its cell), scaled by the window's
// frame scaler into the canvas's device pixels, nearest pixel: the browser never scales it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/window/window_layout.h"
#include "pc/picture.h"

namespace host::web {

class WebScreen {
 public:
  WebScreen();
  ~WebScreen();
  WebScreen(const WebScreen&) = delete;
  WebScreen& operator=(const WebScreen&) = delete;

  // Renders the picture and hands what changed to the page.
  void Present(const pc::Picture& picture);
  // Whether a frame is on the canvas yet.
  bool Presented() const { return presented_; }
  // Where the canvas goes in a box of `width` x `height` device pixels (the window's layout);
  // the last picture is handed over again, whole, at that size.
  host::window::WindowLayout LayOut(int width, int height, bool aspect43);

  // The screen's characters as 25 lines (host/headless's text dump), made when asked for.
  const std::string& Text();

  // What the live region reads of the screen since the last reading (host/web/screen_reading.h).
  const std::string& Reading();

  // The picture of the frame presented last, as host/web/picture_bytes.h lays it out: for the
  // page's tests, which draw it with the window's screenshot code and compare the canvas.
  const std::vector<uint8_t>& PictureBytes();
  // The frame presented last, unscaled: its pixels (R, G, B, A bytes, rows top to bottom) and
  // size. For the page's tests, which compare it with the window's screenshots; the page itself
  // shows only the scaled canvas.
  const uint32_t* FramePixels(int& width, int& height) const;

 private:
  void Hand(const pc::Picture& picture, bool whole);

  struct Renderer;
  std::unique_ptr<Renderer> renderer_;
  pc::Picture last_;  // the picture of the frame on the canvas
  pc::Picture read_;  // the picture at the last reading
  std::string reading_;
  std::string text_;       // Text() as last made
  bool textStale_ = true;  // the characters changed since
  std::vector<uint8_t> lastBytes_;
  bool presented_ = false;
};

}  // namespace host::web
