#include "host/terminal/colours.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "pc/vga/text_colours.h"

namespace host::terminal {

namespace {

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// VGA colour index to the ANSI colour number (VGA: blue is 1, red 4; ANSI: red is 1, blue 4).
constexpr uint8_t kVgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Channel weights of the distance: the eye is most sensitive to green, least to blue.
constexpr int kWeightR = 2, kWeightG = 4, kWeightB = 3;

int NearestCubeLevel(int v) {
  // Midpoints between the levels 0, 95, 135, 175, 215, 255.
  if (v < 48) return 0;
  if (v < 115) return 1;
  return (v - 35) / 40 < 5 ? (v - 35) / 40 : 5;
}

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Monochrome thresholds, in 8-bit channel steps: VGA's dark colours have channels of 0x55 or
// 0xAA, its bright ones 0xFF; palette fades pass through everything in between.
constexpr int kMonoVisibleStep = 0x20;  // ink this far from its paper in some channel shows
constexpr int kMonoLitPaper = 0x40;     // a paper this bright in some channel is not black
constexpr int kMonoBoldInk = 0xD0;      // an ink this bright in some channel is bold

int MaxChannel(pc::Rgb c) { return std::max({c.r, c.g, c.b}); }
int MaxChannelDifference(pc::Rgb a, pc::Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Byte counter with the append interface of std::string, for costing a transition.
struct CountingSink {
  int bytes = 0;
  void append(const char*, size_t n) { bytes += static_cast<int>(n); }
  void append(std::string_view s) { bytes += static_cast<int>(s.size()); }
  void push_back(char) { ++bytes; }
};

// Decimal digits of 0..255, the numbers of nearly every sequence.
struct SmallDecimals {
  char digits[256][4] = {};
  uint8_t length[256] = {};
  constexpr SmallDecimals() {
    for (int v = 0; v < 256; ++v) {
      int n = v >= 100 ? 3 : v >= 10 ? 2 : 1;
      length[v] = static_cast<uint8_t>(n);
      for (int i = n - 1, x = v; i >= 0; --i, x /= 10)
        digits[v][i] = static_cast<char>('0' + x % 10);
    }
  }
};
constexpr SmallDecimals kSmallDecimals;

template <class Sink>
void Decimal(Sink& out, unsigned v) {
  if (v < 256) {
    out.append(kSmallDecimals.digits[v], kSmallDecimals.length[v]);
    return;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// One colour of an SGR sequence: `layer` is '3' for the foreground, '4' for the background.
template <class Sink>
void Colour(Sink& out, ColourMode mode, uint32_t key, char layer) {
  switch (mode) {
    case ColourMode::TrueColour:
      out.push_back(layer);
      out.append("8;2;", 4);
      Decimal(out, key >> 16);
      out.push_back(';');
      Decimal(out, (key >> 8) & 0xFF);
      out.push_back(';');
      Decimal(out, key & 0xFF);
      return;
    case ColourMode::Indexed256:
      out.push_back(layer);
      out.append("8;5;", 4);
      Decimal(out, key);
      return;
    case ColourMode::Ansi16: {
      const uint32_t base = layer == '3' ? 30u : 40u;
      Decimal(out, (key >= 8 ? base + 60u : base) + kVgaToAnsi[key & 7]);
      return;
    }
    case ColourMode::Bbs16:
      out.push_back(layer);
      out.push_back(static_cast<char>('0' + kVgaToAnsi[key & 7]));
      return;
    case ColourMode::Monochrome:
      return;
  }
}

template <class Sink>
void Ink(Sink& out, ColourMode mode, uint32_t key) {
  Colour(out, mode, key, '3');
}

template <class Sink>
void Paper(Sink& out, ColourMode mode, uint32_t key) {
  Colour(out, mode, key, '4');
}

bool IsColour(uint32_t key) { return key < kAnyInk; }

template <class Sink>
void Emit(Sink& out, ColourMode mode, Pen& current, Pen wanted) {
  const uint32_t ink = wanted.ink == kAnyInk ? current.ink : wanted.ink;
  const uint32_t paper = wanted.paper;
  if (ink == current.ink && paper == current.paper) return;
  bool first = true;
  auto separator = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  out.append("\x1b[", 2);

  if (mode == ColourMode::Bbs16 || mode == ColourMode::Monochrome) {
    // Attributes can only be switched on; switching one off takes a reset (SGR 0).
    auto bold = [&](uint32_t k) {
      return IsColour(k) && (mode == ColourMode::Bbs16 ? (k & 8) != 0 : k != 0);
    };
    auto reverse = [&](uint32_t k) { return mode == ColourMode::Monochrome && IsColour(k) && k; };
    const bool reset = !IsColour(current.ink) || !IsColour(current.paper) || !IsColour(paper) ||
                       (ink != current.ink && !IsColour(ink)) ||
                       (bold(current.ink) && !bold(ink)) ||
                       (reverse(current.paper) && !reverse(paper));
    if (reset) {
      separator();
      out.push_back('0');
      if (bold(ink)) separator(), out.push_back('1');
      if (reverse(paper)) separator(), out.push_back('7');
      if (mode == ColourMode::Bbs16) {
        if (IsColour(ink)) separator(), Ink(out, mode, ink);
        if (IsColour(paper)) separator(), Paper(out, mode, paper);
      }
      current.ink = IsColour(ink) ? ink : kDefaultColour;
      current.paper = IsColour(paper) ? paper : kDefaultColour;
    } else {
      if (bold(ink) && !bold(current.ink)) separator(), out.push_back('1');
      if (reverse(paper) && !reverse(current.paper)) separator(), out.push_back('7');
      if (mode == ColourMode::Bbs16) {
        if ((ink & 7) != (current.ink & 7)) separator(), Ink(out, mode, ink);
        if (paper != current.paper) separator(), Paper(out, mode, paper);
      }
      current.ink = ink;
      current.paper = paper;
    }
    out.push_back('m');
    return;
  }

  if (ink == kDefaultColour && paper == kDefaultColour) {
    out.push_back('0');
  } else {
    if (ink != current.ink) {
      separator();
      if (ink == kDefaultColour) {
        out.append("39", 2);
      } else {
        Ink(out, mode, ink);
      }
    }
    if (paper != current.paper) {
      separator();
      if (paper == kDefaultColour) {
        out.append("49", 2);
      } else {
        Paper(out, mode, paper);
      }
    }
  }
  out.push_back('m');
  current.ink = ink;
  current.paper = paper;
}

}  // namespace

void AppendDecimal(std::string& out, unsigned value) { Decimal(out, value); }
void AppendDecimal(RawWriter& out, unsigned value) { Decimal(out, value); }

int DecimalLength(unsigned value) {
  int n = 1;
  while (value >= 10) value /= 10, ++n;
  return n;
}

ColourMode DetectColourMode(std::string_view term, std::string_view colorterm,
                            std::string_view noColor) {
  if (!noColor.empty()) return ColourMode::Monochrome;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourMode::TrueColour;
  if (Contains(term, "256col") || Contains(term, "-direct")) return ColourMode::Indexed256;
  return ColourMode::Ansi16;
}

std::optional<ColourMode> ParseColourMode(std::string_view name) {
  if (name == "24bit" || name == "truecolor" || name == "truecolour") return ColourMode::TrueColour;
  if (name == "256") return ColourMode::Indexed256;
  if (name == "16") return ColourMode::Ansi16;
  if (name == "bbs") return ColourMode::Bbs16;
  if (name == "mono" || name == "none") return ColourMode::Monochrome;
  return std::nullopt;
}

pc::Rgb Xterm256Rgb(int index) {
  if (index < 16) {
    // xterm's default system colours.
    static constexpr pc::Rgb kSystem[16] = {
        {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
        {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
        {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    return kSystem[index];
  }
  if (index < 232) {
    const int i = index - 16;
    return {kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6], kCubeLevels[i % 6]};
  }
  const uint8_t v = static_cast<uint8_t>(8 + 10 * (index - 232));
  return {v, v, v};
}

pc::Rgb VgaRgb(int index) { return pc::vga::DefaultTextColour(index); }

int ColourDistance(pc::Rgb a, pc::Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return kWeightR * dr * dr + kWeightG * dg * dg + kWeightB * db * db;
}

int Nearest256(pc::Rgb c) {
  // The distance is a weighted sum over channels, so the nearest cube colour is the nearest level
  // in each channel; the nearest grey lies next to the weighted mean.
  const int r = NearestCubeLevel(c.r), g = NearestCubeLevel(c.g), b = NearestCubeLevel(c.b);
  const pc::Rgb cube{kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]};
  int best = 16 + 36 * r + 6 * g + b;
  int bestDistance = ColourDistance(c, cube);
  const int mean =
      (kWeightR * c.r + kWeightG * c.g + kWeightB * c.b) / (kWeightR + kWeightG + kWeightB);
  const int step = (mean - 8) / 10;
  for (int k = step - 1; k <= step + 1; ++k) {
    if (k < 0 || k > 23) continue;
    const uint8_t v = static_cast<uint8_t>(8 + 10 * k);
    const int d = ColourDistance(c, {v, v, v});
    if (d < bestDistance) bestDistance = d, best = 232 + k;
  }
  return best;
}

int Nearest16(pc::Rgb c, int count) {
  int best = 0, bestDistance = ColourDistance(c, VgaRgb(0));
  for (int i = 1; i < count; ++i) {
    const int d = ColourDistance(c, VgaRgb(i));
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

Pen ColourMapper::Map(pc::Rgb ink, pc::Rgb paper, bool& visible) const {
  Pen pen;
  switch (mode_) {
    case ColourMode::TrueColour:
      pen.ink = uint32_t{ink.r} << 16 | uint32_t{ink.g} << 8 | ink.b;
      pen.paper = uint32_t{paper.r} << 16 | uint32_t{paper.g} << 8 | paper.b;
      break;
    case ColourMode::Indexed256:
      pen.ink = static_cast<uint32_t>(Nearest256(ink));
      pen.paper = static_cast<uint32_t>(Nearest256(paper));
      break;
    case ColourMode::Ansi16:
      pen.ink = static_cast<uint32_t>(Nearest16(ink, 16));
      pen.paper = static_cast<uint32_t>(Nearest16(paper, 16));
      break;
    case ColourMode::Bbs16:
      pen.ink = static_cast<uint32_t>(Nearest16(ink, 16));
      pen.paper = static_cast<uint32_t>(Nearest16(paper, 8));
      visible = pen.ink != pen.paper;
      return pen;
    case ColourMode::Monochrome: {
      // Every ink that differs from its paper shows, whatever its brightness (dark blue frames on
      // black included): a paper that is not black is drawn lit (reverse video), so highlights
      // and boxes stand out from the black screen, and bright ink is bold.
      visible = MaxChannelDifference(ink, paper) >= kMonoVisibleStep;
      pen.paper = MaxChannel(paper) >= kMonoLitPaper ? 1 : 0;
      pen.ink = visible && MaxChannel(ink) >= kMonoBoldInk ? 1 : 0;
      return pen;
    }
  }
  visible = pen.ink != pen.paper;
  return pen;
}

void ColourMapper::Transition(std::string& out, Pen& current, Pen wanted) const {
  Emit(out, mode_, current, wanted);
}

void ColourMapper::Transition(RawWriter& out, Pen& current, Pen wanted) const {
  Emit(out, mode_, current, wanted);
}

int ColourMapper::TransitionCost(Pen& current, Pen wanted) const {
  CountingSink sink;
  Emit(sink, mode_, current, wanted);
  return sink.bytes;
}

}  // namespace host::terminal
