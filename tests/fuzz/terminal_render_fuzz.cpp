// The terminal renderer on arbitrary screens: any text memory, palette, blink mode, cursor,
// scroll position, colour mode, charset and terminal size. Whatever the screen holds, what goes
// to the terminal is only printable text and the renderer's own well-formed control sequences: no
// byte of screen content may reach the terminal as a control code. And a picture drawn twice
// costs nothing the second time.
//
// Input: [mode][columns][rows][cursor/scroll bytes 0-5][DAC: 48 bytes][cells...]; the cells fill
// the text buffer from its start (repeated when short); the last quarter of them, changed, is a
// second frame drawn after the first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/renderer.h"
#include "pc/machine.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Final bytes of the CSI sequences the renderer may send: cursor moves and position, SGR, erase
// characters and line, insert and delete characters, scroll up and down, scroll region, cursor
// style (with a space before it), modes (h, l).
constexpr std::string_view kFinals = "ABCDGHJKPSTX@dfhlmqr";

// Only printable text (valid UTF-8 without C1 controls, or raw CP437 bytes 80h-FFh), CR, LF
// and CSI sequences with one of the finals above.
void CheckTerminalBytes(std::string_view out, bool utf8) {
  size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<uint8_t>(out[i]);
    if (b == 0x1B) {
      Check(i + 1 < out.size() && out[i + 1] == '[');
      i += 2;
      while (i < out.size() && static_cast<uint8_t>(out[i]) >= 0x30 &&
             static_cast<uint8_t>(out[i]) <= 0x3F) {
        ++i;
      }
      while (i < out.size() && static_cast<uint8_t>(out[i]) >= 0x20 &&
             static_cast<uint8_t>(out[i]) <= 0x2F) {
        ++i;
      }
      Check(i < out.size() && kFinals.find(out[i]) != std::string_view::npos);
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      Check(b == '\r' || b == '\n');
      ++i;
      continue;
    }
    if (b < 0x80 || !utf8) {
      ++i;
      continue;
    }
    // One UTF-8 character, not a C1 control (U+0080-U+009F).
    int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    Check(length > 0 && i + static_cast<size_t>(length) <= out.size());
    uint32_t cp = b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<uint8_t>(out[i + static_cast<size_t>(k)]);
      Check((c & 0xC0) == 0x80);
      cp = cp << 6 | (c & 0x3F);
    }
    Check(cp >= 0xA0 && cp <= 0x10FFFF);
    i += static_cast<size_t>(length);
  }
}

constexpr size_t kHeader = 9 + 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader + 2) return 0;
  static pc::VirtualClock* clock = new pc::VirtualClock();
  static pc::Machine* machine = new pc::Machine(*clock);
  pc::Machine& m = *machine;
  m.Con().TextMode(3);

  const uint8_t mode = data[0];
  host::terminal::RendererOptions options;
  static constexpr host::terminal::ColourMode kModes[] = {
      host::terminal::ColourMode::TrueColour, host::terminal::ColourMode::Indexed256,
      host::terminal::ColourMode::Ansi16, host::terminal::ColourMode::Bbs16,
      host::terminal::ColourMode::Monochrome};
  options.colours = kModes[(mode & 3) + ((mode & 128) ? 1 : 0)];
  options.charset = (mode & 4) ? host::terminal::Charset::Cp437 : host::terminal::Charset::Utf8;
  options.eraseCharacters = !(mode & 8);
  options.insertDelete = !(mode & 16);
  options.scrollRegion = !(mode & 32);
  const int columns = 40 + data[1] % 160, rows = 10 + data[2] % 60;

  // Cursor shape and place, start address, preset row scan, blink enable.
  m.OutWord(0x3D4, static_cast<uint16_t>(0x0A | data[3] << 8));
  m.OutWord(0x3D4, static_cast<uint16_t>(0x0B | data[4] << 8));
  m.OutWord(0x3D4, static_cast<uint16_t>(0x0E | data[5] << 8));
  m.OutWord(0x3D4, static_cast<uint16_t>(0x0F | data[6] << 8));
  m.OutWord(0x3D4, static_cast<uint16_t>(0x0C | (data[7] & 0x0F) << 8));
  m.OutWord(0x3D4, static_cast<uint16_t>(0x08 | (data[8] & 0x1F) << 8));
  m.Video().Attributes().ResetFlipFlop();
  m.Out(0x3C0, 0x30);
  m.Out(0x3C0, (mode & 64) ? 0x0C : 0x04);
  m.Out(0x3C8, 0);
  for (size_t i = 0; i < 48; ++i) m.Out(0x3C9, data[9 + i] & 0x3F);

  const uint8_t* cells = data + kHeader;
  const size_t count = size - kHeader;
  for (size_t i = 0; i < pc::kTextWindow; ++i) {
    m.Mem().Write8(pc::kColourText + static_cast<pc::Linear>(i), cells[i % count]);
  }
  host::terminal::Renderer renderer(options);
  renderer.SetTerminalSize(columns, rows);
  std::string out;
  const pc::Picture first = m.Snapshot();
  renderer.Render(first, out);
  CheckTerminalBytes(out, options.charset == host::terminal::Charset::Utf8);

  // A second frame: the last quarter of the cells, changed, at the top of the screen.
  for (size_t i = count * 3 / 4; i < count; ++i) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>((i - count * 3 / 4) % 4000);
    m.Mem().Write8(at, static_cast<uint8_t>(cells[i] ^ 0x5A));
  }
  const pc::Picture second = m.Snapshot();
  out.clear();
  renderer.Render(second, out);
  CheckTerminalBytes(out, options.charset == host::terminal::Charset::Utf8);
  // Nothing changed since: nothing to send.
  out.clear();
  renderer.Render(second, out);
  Check(out.empty());
  return 0;
}
