#pragma once
// Terminal colours for the VGA's DAC colours: 24-bit, the nearest of the 256-colour palette, the
// nearest of the 16 ANSI colours (as aixterm bright codes, or as ANSI.SYS bold for BBS terminals),
// or monochrome with reverse and bold. A cell's colours become a Pen: two opaque keys that compare
// cheaply and turn into SGR parameters only when the renderer changes them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal/raw_writer.h"
#include "pc/picture.h"

namespace host::terminal {

enum class ColourMode {
  TrueColour,  // SGR 38;2 / 48;2
  Indexed256,  // SGR 38;5 / 48;5, colours 16-255 (0-15 follow the user's theme)
  Ansi16,      // SGR 30-37, 90-97, 40-47, 100-107
  Bbs16,       // SGR 30-37 with 1 for bright, 40-47, and 0 to reset: what ANSI.SYS understands
  Monochrome,  // no colour: reverse where the background is not black, bold for bright ink
};

// From the environment: NO_COLOR (set and non-empty) gives Monochrome; COLORTERM truecolor or
// 24bit gives TrueColour; a TERM naming 256 colours (or "direct") gives Indexed256; else Ansi16.
ColourMode DetectColourMode(std::string_view term, std::string_view colorterm,
                            std::string_view noColor);
// "24bit"/"truecolor", "256", "16", "bbs", "mono"/"none"; nullopt for anything else.
std::optional<ColourMode> ParseColourMode(std::string_view name);

// The xterm 256-colour palette (0-15 as xterm's defaults) and the VGA's 16 text colours.
pc::Rgb Xterm256Rgb(int index);
pc::Rgb VgaRgb(int index);
// The weighted squared distance used for every nearest-colour choice.
int ColourDistance(pc::Rgb a, pc::Rgb b);
int Nearest256(pc::Rgb c);            // 16..255
int Nearest16(pc::Rgb c, int count);  // VGA colour index 0..count-1 (count 8 or 16)

// Pen keys. Colour keys are mode specific (packed RGB, a palette index, flag bits).
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;  // the terminal's own colour, after SGR 0
constexpr uint32_t kUnknownColour = 0xFFFFFFFE;  // not known: the next change states it in full
constexpr uint32_t kAnyInk = 0xFFFFFFFD;         // blank cell: whatever ink is current will do

struct Pen {
  uint32_t ink = kUnknownColour;
  uint32_t paper = kUnknownColour;
  bool operator==(const Pen&) const = default;
};

class ColourMapper {
 public:
  explicit ColourMapper(ColourMode mode) : mode_(mode) {}
  ColourMode Mode() const { return mode_; }

  // The pen for ink on paper. `visible` is false when the two look the same on this terminal.
  Pen Map(pc::Rgb ink, pc::Rgb paper, bool& visible) const;

  // Appends the SGR sequence that changes the terminal from `current` to `wanted` (a kAnyInk ink
  // keeps the current one) and updates `current`. Appends nothing when nothing changes.
  void Transition(std::string& out, Pen& current, Pen wanted) const;
  void Transition(RawWriter& out, Pen& current, Pen wanted) const;
  // Bytes Transition would append; updates `current` the same way.
  int TransitionCost(Pen& current, Pen wanted) const;

 private:
  ColourMode mode_;
};

// Decimal digits of a non-negative number, appended.
void AppendDecimal(std::string& out, unsigned value);
void AppendDecimal(RawWriter& out, unsigned value);
int DecimalLength(unsigned value);

}  // namespace host::terminal
