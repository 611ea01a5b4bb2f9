// The web front end's one use of the picture code (renderer and font).
#include "host/web/web_screen.h"

#include "host/headless/headless_host.h"
#include "host/picture/font.h"
#include "host/picture/text_renderer.h"
#include "host/web/picture_bytes.h"
#include "host/web/web_page.h"

namespace host::web {

// The console-data 8x16 font as PSF bytes, embedded at build time (vga_font_data.cpp).
extern const std::span<const uint8_t> kVgaFontPsf;

struct WebScreen::Renderer {
  host::picture::VgaFont font = host::picture::VgaFont::FromPsf(kVgaFontPsf);
  host::picture::VgaTextRenderer renderer{font};
  host::picture::Image image;  // the frame presented last, in the canvas's byte order
};

WebScreen::WebScreen() : renderer_(std::make_unique<Renderer>()) {}
WebScreen::~WebScreen() = default;

void WebScreen::Present(const pc::Picture& picture) {
  last_ = picture;
  presented_ = true;
  auto& image = renderer_->image;
  renderer_->renderer.Render(picture, image);
  // Turned into the canvas's byte order where it lies (the renderer writes every pixel of the
  // next frame anew). A word per pixel: WebAssembly is little-endian, so R, G, B, A in memory is
  // A<<24|B<<16|G<<8|R, the renderer's 0xAARRGGBB with red and blue swapped and alpha opaque.
  for (uint32_t& pixel : image.pixels) {
    pixel = 0xFF000000u | (pixel & 0x0000FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
  }
  const std::string text = host::headless::DumpText(picture);
  quorvelin_present(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width,
                    image.height, text.c_str());
}

const std::vector<uint8_t>& WebScreen::PictureBytes() {
  lastBytes_ = PictureToBytes(last_);
  return lastBytes_;
}

}  // namespace host::web
