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
  host::picture::Image image;
};

WebScreen::WebScreen() : renderer_(std::make_unique<Renderer>()) {}
WebScreen::~WebScreen() = default;

void WebScreen::Present(const pc::Picture& picture) {
  last_ = picture;
  presented_ = true;
  renderer_->renderer.Render(picture, renderer_->image);
  const auto& image = renderer_->image;
  rgba_.resize(image.pixels.size() * 4);
  uint8_t* out = rgba_.data();
  for (const uint32_t argb : image.pixels) {
    *out++ = static_cast<uint8_t>(argb >> 16);
    *out++ = static_cast<uint8_t>(argb >> 8);
    *out++ = static_cast<uint8_t>(argb);
    *out++ = 0xFF;
  }
  const std::string text = host::headless::DumpText(picture);
  quorvelin_present(rgba_.data(), image.width, image.height, text.c_str());
}

const std::vector<uint8_t>& WebScreen::PictureBytes() {
  lastBytes_ = PictureToBytes(last_);
  return lastBytes_;
}

}  // namespace host::web
