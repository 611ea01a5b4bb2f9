#include "pc/vga/dac.h"

#include "pc/vga/text_colours.h"

namespace pc::vga {

namespace {

// The 256-colour table the VGA BIOS loads for mode 13h beyond entry 63 and in every mode set:
// entries 16..31 a grey ramp, 32..247 hue rings in three intensities and saturations, 248..255
// black.
void LoadHueRings(std::array<DacEntry, 256>& e) {
  static constexpr uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};
  // Hue ring: 24 entries around blue, magenta, red, yellow, green, cyan between lo and hi.
  auto ring = [&](size_t base, int lo, int hi) {
    const uint8_t v[5] = {static_cast<uint8_t>(lo), static_cast<uint8_t>(lo + (hi - lo) / 4),
                          static_cast<uint8_t>(lo + (hi - lo) / 2),
                          static_cast<uint8_t>(lo + 3 * (hi - lo) / 4), static_cast<uint8_t>(hi)};
    const uint8_t l = v[0], h = v[4];
    size_t i = 0;
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) { e[base + i++] = {r, g, b}; };
    for (int k = 0; k < 5; ++k) put(v[k], l, h);   // blue -> magenta
    for (int k = 3; k >= 0; --k) put(h, l, v[k]);  // magenta -> red
    for (int k = 1; k < 5; ++k) put(h, v[k], l);   // red -> yellow
    for (int k = 3; k >= 0; --k) put(v[k], h, l);  // yellow -> green
    for (int k = 1; k < 5; ++k) put(l, h, v[k]);   // green -> cyan
    for (int k = 3; k >= 1; --k) put(l, v[k], h);  // cyan -> blue
  };
  for (size_t i = 0; i < 16; ++i) e[16 + i] = {kGrey[i], kGrey[i], kGrey[i]};
  ring(32, 0, 63);
  ring(56, 31, 63);
  ring(80, 45, 63);
  ring(104, 0, 28);
  ring(128, 14, 28);
  ring(152, 20, 28);
  ring(176, 0, 16);
  ring(200, 8, 16);
  ring(224, 11, 16);
  for (size_t i = 248; i < 256; ++i) e[i] = {0, 0, 0};
}

}  // namespace

Dac::Dac() { LoadStandard(); }

void Dac::LoadStandard() {
  LoadHueRings(entries_);
  for (uint8_t i = 0; i < 64; ++i)
    entries_[i] = EgaColour(i);  // over the first 64: the EGA colours
  readIndex_ = writeIndex_ = 0;
  readComponent_ = writeComponent_ = 0;
  pelMask_ = 0xFF;
}

void Dac::Out3C7(uint8_t index) {
  readIndex_ = index;
  readComponent_ = 0;
  readMode_ = true;
}

void Dac::Out3C8(uint8_t index) {
  writeIndex_ = index;
  writeComponent_ = 0;
  readMode_ = false;
}

void Dac::Out3C9(uint8_t value) {
  DacEntry& e = entries_[writeIndex_];
  value &= 63;
  switch (writeComponent_) {
    case 0:
      e.red = value;
      break;
    case 1:
      e.green = value;
      break;
    default:
      e.blue = value;
      break;
  }
  if (++writeComponent_ == 3) {
    writeComponent_ = 0;
    ++writeIndex_;  // wraps from 255 to 0
  }
}

uint8_t Dac::In3C9() {
  const DacEntry& e = entries_[readIndex_];
  uint8_t v = readComponent_ == 0 ? e.red : readComponent_ == 1 ? e.green : e.blue;
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    ++readIndex_;
  }
  return v;
}

}  // namespace pc::vga
