// Colour choices and SGR sequences of the terminal front end.

#include "host/terminal/colours.h"

#include <gtest/gtest.h>

#include "host/terminal/glyphs.h"
#include "pc/charset.h"
#include "pc/vga/dac.h"

namespace {

using namespace host::terminal;

// Every colour the DAC can make (6 bits a channel), in steps.
template <class F>
void ForDacColours(int step, F f) {
  for (int r = 0; r < 64; r += step) {
    for (int g = 0; g < 64; g += step) {
      for (int b = 0; b < 64; b += step) {
        f(pc::Rgb{pc::vga::Expand6To8(static_cast<uint8_t>(r)),
                  pc::vga::Expand6To8(static_cast<uint8_t>(g)),
                  pc::vga::Expand6To8(static_cast<uint8_t>(b))});
      }
    }
  }
}

TEST(Colours, Nearest256IsAsNearAsAnyPaletteEntryAbove15) {
  ForDacColours(3, [](pc::Rgb c) {
    int best = INT32_MAX;
    for (int i = 16; i < 256; ++i) best = std::min(best, ColourDistance(c, Xterm256Rgb(i)));
    const int chosen = Nearest256(c);
    ASSERT_GE(chosen, 16);
    ASSERT_EQ(ColourDistance(c, Xterm256Rgb(chosen)), best)
        << int(c.r) << "," << int(c.g) << "," << int(c.b) << " -> " << chosen;
  });
}

TEST(Colours, TheVgaTextColoursMapToThemselves) {
  // The standard palette's 16 colours come out as their own ANSI colours in 16-colour mode.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Nearest16(VgaRgb(i), 16), i);
  EXPECT_EQ(Xterm256Rgb(16), (pc::Rgb{0, 0, 0}));
  EXPECT_EQ(Xterm256Rgb(231), (pc::Rgb{255, 255, 255}));
  EXPECT_EQ(Xterm256Rgb(232), (pc::Rgb{8, 8, 8}));
  EXPECT_EQ(Xterm256Rgb(255), (pc::Rgb{238, 238, 238}));
}

TEST(Colours, ModeFromTheEnvironment) {
  struct Case {
    const char *term, *colorterm, *noColor;
    ColourMode mode;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", "", ColourMode::TrueColour},
      {"xterm", "24bit", "", ColourMode::TrueColour},
      {"xterm-256color", "", "", ColourMode::Indexed256},
      {"tmux-256color", "", "", ColourMode::Indexed256},
      {"xterm-direct", "", "", ColourMode::Indexed256},
      {"xterm", "", "", ColourMode::Ansi16},
      {"linux", "", "", ColourMode::Ansi16},
      {"", "", "", ColourMode::Ansi16},
      {"xterm-256color", "truecolor", "1", ColourMode::Monochrome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetectColourMode(c.term, c.colorterm, c.noColor), c.mode)
        << c.term << " / " << c.colorterm << " / " << c.noColor;
  }
  EXPECT_EQ(ParseColourMode("256"), ColourMode::Indexed256);
  EXPECT_EQ(ParseColourMode("24bit"), ColourMode::TrueColour);
  EXPECT_EQ(ParseColourMode("bbs"), ColourMode::Bbs16);
  EXPECT_EQ(ParseColourMode("mono"), ColourMode::Monochrome);
  EXPECT_EQ(ParseColourMode("purple"), std::nullopt);
}

TEST(Colours, TransitionsSendOnlyWhatChanges) {
  ColourMapper m(ColourMode::Indexed256);
  Pen current{kUnknownColour, kUnknownColour};
  std::string out;
  m.Transition(out, current, {196, 21});
  EXPECT_EQ(out, "\x1b[38;5;196;48;5;21m");
  out.clear();
  m.Transition(out, current, {196, 21});
  EXPECT_EQ(out, "");
  m.Transition(out, current, {kAnyInk, 22});  // a blank keeps whatever ink there is
  EXPECT_EQ(out, "\x1b[48;5;22m");
  out.clear();
  m.Transition(out, current, {46, 22});
  EXPECT_EQ(out, "\x1b[38;5;46m");
  Pen copy = current;
  EXPECT_EQ(m.TransitionCost(copy, {kDefaultColour, kDefaultColour}), 4);  // ESC [ 0 m
}

TEST(Colours, BbsTransitionsUseOnlyWhatAnsiSysKnows) {
  // SGR 0, 1, 30-37 and 40-47: bright ink by bold, dropping bold by a reset.
  ColourMapper m(ColourMode::Bbs16);
  Pen current{kUnknownColour, kUnknownColour};
  std::string all;
  for (uint32_t ink = 0; ink < 16; ++ink) {
    for (uint32_t paper = 0; paper < 8; ++paper) {
      m.Transition(all, current, {ink, paper});
      m.Transition(all, current, {kAnyInk, (paper + 3) % 8});
    }
  }
  for (size_t i = 0; (i = all.find("\x1b[", i)) != std::string::npos;) {
    const size_t end = all.find('m', i);
    ASSERT_NE(end, std::string::npos);
    std::string params = all.substr(i + 2, end - i - 2);
    size_t start = 0;
    while (start <= params.size()) {
      const size_t semi = std::min(params.find(';', start), params.size());
      const int p = std::stoi(params.substr(start, semi - start));
      EXPECT_TRUE(p == 0 || p == 1 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47)) << p;
      start = semi + 1;
    }
    i = end;
  }
  // Bright to dark ink on the same paper needs the reset.
  Pen pen{12, 1};
  std::string out;
  m.Transition(out, pen, {4, 1});
  EXPECT_EQ(out, "\x1b[0;31;44m");
}

TEST(Colours, MonochromeUsesReverseAndBoldOnly) {
  ColourMapper m(ColourMode::Monochrome);
  bool visible = false;
  const Pen onBlack = m.Map({255, 255, 255}, {0, 0, 0}, visible);
  EXPECT_TRUE(visible);
  const Pen onWhite = m.Map({0, 0, 0}, {170, 170, 170}, visible);
  EXPECT_TRUE(visible);
  m.Map({80, 80, 80}, {70, 70, 70}, visible);
  EXPECT_FALSE(visible);
  Pen current{kUnknownColour, kUnknownColour};
  std::string out;
  m.Transition(out, current, onBlack);
  EXPECT_EQ(out, "\x1b[0;1m");
  out.clear();
  m.Transition(out, current, onWhite);
  EXPECT_EQ(out, "\x1b[0;7m");
}

TEST(Colours, MonochromeShowsEveryTextAttributeAndItsHighlight) {
  // Every VGA ink on every VGA paper: an ink that differs from its paper shows (dark blue on
  // black too), a paper that is not black is reverse video, bright ink is bold.
  ColourMapper m(ColourMode::Monochrome);
  for (int paper = 0; paper < 16; ++paper) {
    for (int ink = 0; ink < 16; ++ink) {
      bool visible = false;
      const Pen pen = m.Map(host::terminal::VgaRgb(ink), host::terminal::VgaRgb(paper), visible);
      EXPECT_EQ(visible, ink != paper) << ink << " on " << paper;
      EXPECT_EQ(pen.paper, paper != 0 ? 1u : 0u) << ink << " on " << paper;
      // Bright: a channel at full strength (VGA 9-15); light grey (7) and dark grey (8) are not.
      EXPECT_EQ(pen.ink, ink != paper && ink >= 9 ? 1u : 0u) << ink << " on " << paper;
    }
  }
}

TEST(Glyphs, EveryCharacterIsOnePrintableGlyph) {
  const GlyphTable utf8(Charset::Utf8), raw(Charset::Cp437);
  for (int c = 0; c < 256; ++c) {
    const uint8_t b = static_cast<uint8_t>(c);
    // UTF-8: the IBM glyph, control codes included.
    std::string want;
    pc::AppendUtf8(want, pc::Cp437ToUnicode(b));
    EXPECT_EQ(utf8.Bytes(b), want) << c;
    // Raw: the byte itself, or a printable stand-in for the C0 and DEL bytes.
    ASSERT_EQ(raw.Length(b), 1);
    const uint8_t sent = static_cast<uint8_t>(raw.Bytes(b)[0]);
    EXPECT_TRUE(sent >= 0x20 && sent != 0x7F) << c;
    if (c >= 0x20 && c != 0x7F) {
      EXPECT_EQ(sent, b);
    }
  }
  EXPECT_EQ(utf8.Bytes(0x01), "\xe2\x98\xba");  // the smiley, U+263A
  EXPECT_EQ(utf8.Bytes(0x1B), "\xe2\x86\x90");  // the left arrow, not an escape
  EXPECT_EQ(utf8.Bytes(0xDB), "\xe2\x96\x88");  // full block
}

}  // namespace
