// The web front end's one use of the picture code (renderer and font).
#include "host/web/web_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "host/headless/headless_host.h"
#include "host/picture/font.h"
#include "host/picture/text_renderer.h"
#include "host/web/picture_bytes.h"
#include "host/web/screen_reading.h"
#include "host/web/web_page.h"

namespace host::web {

// The console-data 8x16 font as PSF bytes, embedded at build time (vga_font_data.cpp).
extern const std::span<const uint8_t> kVgaFontPsf;

namespace {

// Whether the screen's text differs: the page's text view is then handed over again.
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

}  // namespace

struct WebScreen::Renderer {
  host::picture::VgaFont font = host::picture::VgaFont::FromPsf(kVgaFontPsf);
  host::picture::VgaTextRenderer renderer{font};
  host::picture::Image image;  // the frame presented last, in the canvas's byte order
  std::string text;            // the screen's characters as the page has them
};

WebScreen::WebScreen() : renderer_(std::make_unique<Renderer>()) {}
WebScreen::~WebScreen() = default;

void WebScreen::Present(const pc::Picture& picture) { Hand(picture, !presented_); }

void WebScreen::SetCanvasSize(int width, int height) {
  auto& image = renderer_->image;
  if (!presented_ || image.width == 0) return;
  scaler_.SetSizes(image.width, image.height, width, height);
  Hand(last_, true);
}

void WebScreen::Hand(const pc::Picture& picture, bool whole) {
  std::optional<PixelRect> changed;
  if (!whole) changed = ChangedArea(picture, last_);
  const bool cellsChanged = !changed || CharactersDiffer(picture, last_);
  const bool coloursChanged = cellsChanged || AttributesDiffer(picture, last_);
  last_ = picture;
  presented_ = true;
  auto& image = renderer_->image;
  const int oldWidth = image.width, oldHeight = image.height;
  renderer_->renderer.Render(picture, image);
  if (image.width != oldWidth || image.height != oldHeight) changed.reset();
  PixelRect area = changed.value_or(PixelRect{0, 0, image.width, image.height});
  area.x = std::max(0, area.x);
  area.y = std::max(0, area.y);
  area.width = std::min(area.width, image.width - area.x);
  area.height = std::min(area.height, image.height - area.y);
  // Turned into the canvas's byte order where it lies, in the changed area (the renderer writes
  // every pixel of the next frame anew). A word per pixel: WebAssembly is little-endian, so R, G,
  // B, A in memory is A<<24|B<<16|G<<8|R, the renderer's 0xAARRGGBB with red and blue swapped
  // and alpha opaque.
  for (int y = area.y; y < area.y + area.height; ++y) {
    uint32_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
    for (int x = area.x; x < area.x + std::max(0, area.width); ++x) {
      const uint32_t pixel = row[x];
      row[x] =
          0xFF000000u | (pixel & 0x0000FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
    }
  }
  PixelRect canvas;
  if (scaler_.Width() > 0) {
    scaler_.SetSizes(image.width, image.height, scaler_.Width(), scaler_.Height());
    canvas = scaler_.Scale(image.pixels.data(), area);
  }
  const char* text = nullptr;
  if (cellsChanged) {
    renderer_->text = host::headless::DumpText(picture);
    text = renderer_->text.c_str();
  }
  const int32_t layout[] = {image.width,
                            image.height,
                            area.x,
                            area.y,
                            std::max(0, area.width),
                            std::max(0, area.height),
                            scaler_.Width(),
                            scaler_.Height(),
                            canvas.x,
                            canvas.y,
                            canvas.width,
                            canvas.height,
                            picture.cursor.visible ? picture.cursor.column : -1,
                            picture.cursor.visible ? picture.cursor.row : -1,
                            coloursChanged ? 1 : 0};
  quorvelin_present(reinterpret_cast<const uint8_t*>(image.pixels.data()),
                    reinterpret_cast<const uint8_t*>(scaler_.Pixels().data()), layout, text);
}

const std::string& WebScreen::Reading() {
  reading_ = ScreenReading(last_, read_);
  read_ = last_;
  return reading_;
}

const std::vector<uint8_t>& WebScreen::PictureBytes() {
  lastBytes_ = PictureToBytes(last_);
  return lastBytes_;
}

}  // namespace host::web
