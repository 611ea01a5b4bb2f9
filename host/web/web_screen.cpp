// The web front end's one use of the picture code (renderer, font and the window's scaler).
#include "host/web/web_screen.h"

#include <algorithm>

#include "host/headless/headless_host.h"
#include "host/picture/font.h"
#include "host/picture/text_renderer.h"
#include "host/web/picture_bytes.h"
#include "host/web/screen_reading.h"
#include "host/web/web_page.h"
#include "host/window/frame_scaler.h"

namespace host::web {

// The console-data 8x16 font as PSF bytes, embedded at build time (vga_font_data.cpp).
extern const std::span<const uint8_t> kVgaFontPsf;

namespace {

using host::window::Area;

// Whether the screen's characters differ: the page is told (its live region may read them), and
// Text() is made again when next asked for.
bool CharactersDiffer(const pc::Picture& a, const pc::Picture& b) {
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (a.cells[i].character != b.cells[i].character) return true;
  }
  return false;
}

// Whether a cell's colours changed (a highlight moved): the live region may have to read it.
bool AttributesDiffer(const pc::Picture& a, const pc::Picture& b) {
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (a.cells[i].attribute != b.cells[i].attribute) return true;
  }
  return false;
}

// The renderer's 0xAARRGGBB into the canvas's byte order in `area` of a buffer of `pitch` pixels
// a row. WebAssembly is little-endian, so R, G, B, A in memory is A<<24|B<<16|G<<8|R: red and
// blue swapped, alpha opaque.
void ToCanvasOrder(const uint32_t* from, uint32_t* to, int pitch, const Area& area) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int x = area.x; x < area.x + area.width; ++x) {
      const size_t at = row + static_cast<size_t>(x);
      const uint32_t pixel = from[at];
      to[at] =
          0xFF000000u | (pixel & 0x0000FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    }
  }
}

}  // namespace

struct WebScreen::Renderer {
  host::picture::VgaFont font = host::picture::VgaFont::FromPsf(kVgaFontPsf);
  host::picture::VgaTextRenderer renderer{font};
  host::picture::Image image;     // the frame presented last, as the renderer draws it
  host::picture::Image previous;  // the one before, to find what changed
  std::vector<uint32_t> frame;    // the frame in the canvas's byte order
  host::window::FrameScaler scaler;
  host::window::WindowLayout layout;  // the canvas's, in device pixels; width 0: not laid out
  int layoutFrameWidth = 0, layoutFrameHeight = 0;  // the frame size the scaler is set for
  std::vector<uint32_t> scaled;                     // the canvas as the renderer draws it
  std::vector<uint32_t> canvas;                     // the canvas in its byte order
};

WebScreen::WebScreen() : renderer_(std::make_unique<Renderer>()) {}
WebScreen::~WebScreen() = default;

void WebScreen::Present(const pc::Picture& picture) { Hand(picture, !presented_); }

host::window::WindowLayout WebScreen::LayOut(int width, int height, bool aspect43) {
  Renderer& r = *renderer_;
  const int frameWidth = r.image.width > 0 ? r.image.width : 720;
  const int frameHeight = r.image.height > 0 ? r.image.height : 400;
  r.layout = host::window::ComputeLayout(width, height, frameWidth, frameHeight, aspect43, false);
  // Nearest pixel throughout: the sub-pixel remainder across each dot is not blended.
  r.layout.linear = false;
  r.layoutFrameWidth = 0;
  if (presented_) Hand(last_, true);
  return r.layout;
}

void WebScreen::Hand(const pc::Picture& picture, bool whole) {
  Renderer& r = *renderer_;
  const bool charactersChanged = whole || CharactersDiffer(picture, last_);
  const bool coloursChanged = charactersChanged || AttributesDiffer(picture, last_);
  textStale_ = textStale_ || charactersChanged;
  // A cursor's blink in a field redraws its cell alone: the image holds the last picture already.
  Area changed;
  if (!whole && presented_ && host::picture::OnlyCursorPhaseDiffers(picture, last_)) {
    changed = r.renderer.RenderCursorCell(picture, r.image);
  } else {
    std::swap(r.image, r.previous);
    r.renderer.Render(picture, r.image);
    const size_t pixels = static_cast<size_t>(r.image.width) * static_cast<size_t>(r.image.height);
    if (r.frame.size() != pixels) {
      r.frame.assign(pixels, 0);
      whole = true;
    }
    changed = whole ? Area{0, 0, r.image.width, r.image.height}
                    : host::window::ChangedArea(r.previous, r.image);
  }
  last_ = picture;
  presented_ = true;
  const int width = r.image.width, height = r.image.height;
  ToCanvasOrder(r.image.pixels.data(), r.frame.data(), width, changed);

  Area canvasArea;
  const auto& layout = r.layout;
  if (layout.width > 0) {
    const size_t canvasPixels =
        static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height);
    Area wanted = changed;
    if (r.layoutFrameWidth != width || r.layoutFrameHeight != height ||
        r.scaled.size() != canvasPixels) {
      r.scaler.Configure(layout, width, height);
      r.layoutFrameWidth = width;
      r.layoutFrameHeight = height;
      r.scaled.assign(canvasPixels, 0);
      r.canvas.assign(canvasPixels, 0);
      wanted = {0, 0, width, height};
    }
    canvasArea = r.scaler.Affected(wanted);
    r.scaler.Scale(r.image, canvasArea, r.scaled.data(), layout.width);
    ToCanvasOrder(r.scaled.data(), r.canvas.data(), layout.width, canvasArea);
  }

  const int32_t info[] = {width,
                          height,
                          changed.x,
                          changed.y,
                          changed.width,
                          changed.height,
                          layout.width,
                          layout.height,
                          canvasArea.x,
                          canvasArea.y,
                          canvasArea.width,
                          canvasArea.height,
                          picture.cursor.visible ? picture.cursor.column : -1,
                          picture.cursor.visible ? picture.cursor.row : -1,
                          coloursChanged ? 1 : 0};
  quorvelin_present(reinterpret_cast<const uint8_t*>(r.canvas.data()), info);
}

const std::string& WebScreen::Text() {
  if (textStale_) {
    text_ = host::headless::DumpText(last_);
    textStale_ = false;
  }
  return text_;
}

const std::string& WebScreen::Reading() {
  reading_ = ScreenReading(last_, read_);
  read_ = last_;
  return reading_;
}

const uint32_t* WebScreen::FramePixels(int& width, int& height) const {
  width = renderer_->image.width;
  height = renderer_->image.height;
  return renderer_->frame.data();
}

const std::vector<uint8_t>& WebScreen::PictureBytes() {
  lastBytes_ = PictureToBytes(last_);
  return lastBytes_;
}

}  // namespace host::web
