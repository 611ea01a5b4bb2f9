// The terminal front end's ANSI-BBS output, frame by frame, through models of both kinds of BBS
// terminal: the screen must come out the same whether the terminal wraps at once after the last
// column or on the next character, the bottom-right cell is never written (it would scroll an
// ANSI.SYS-style screen), and every byte is one such a terminal understands.

#include <gtest/gtest.h>

#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_session.h"
#include "tests/host/door/door_process.h"

namespace {

using door_test::BbsTerminal;
using host::terminal::Renderer;

host::terminal::RendererOptions BbsOptions() {
  host::terminal::TerminalOptions options;
  options.ansiBbs = true;
  options.charset = host::terminal::Charset::Cp437;
  options.colours = host::terminal::ColourMode::Bbs16;
  return host::terminal::ChooseRendererOptions(options);
}

// Every cell written, in every colour pair, the last column and the last row included.
pc::Picture BusyPicture(int seed) {
  pc::Picture p;
  for (int y = 0; y < pc::Picture::kRows; ++y) {
    for (int x = 0; x < pc::Picture::kColumns; ++x) {
      pc::PictureCell& c = p.At(x, y);
      const int v = x * 7 + y * 13 + seed;
      c.character = static_cast<uint8_t>(0x21 + v % 90);
      const int ink = v % 16, paper = (v / 16) % 8;
      c.attribute = static_cast<uint8_t>(paper << 4 | ink);
      c.foreground = host::terminal::VgaRgb(ink);
      c.background = host::terminal::VgaRgb(paper);
    }
  }
  p.cursor.visible = false;
  return p;
}

// What a model shows must be the picture, cell for cell: glyph, ink (unless blank) and paper.
void ExpectShows(const BbsTerminal& term, const pc::Picture& picture, const char* what) {
  int wrong = 0;
  for (int y = 0; y < BbsTerminal::kRows; ++y) {
    for (int x = 0; x < BbsTerminal::kColumns; ++x) {
      if (x == BbsTerminal::kColumns - 1 && y == BbsTerminal::kRows - 1) continue;
      const pc::PictureCell& want = picture.At(x, y);
      const BbsTerminal::Cell& got = term.At(x, y);
      const int ink = host::terminal::Nearest16(want.foreground, 16);
      const int paper = host::terminal::Nearest16(want.background, 8);
      const bool blank = want.character == ' ' || ink == paper;
      const uint8_t glyph = blank ? ' ' : host::terminal::SafeCp437(want.character);
      if (got.character != glyph || got.paper != paper || (!blank && got.ink != ink)) {
        if (++wrong <= 5) {
          ADD_FAILURE() << what << ": cell " << x << "," << y << " shows " << int(got.character)
                        << " " << got.ink << "/" << got.paper << ", wanted " << int(glyph) << " "
                        << ink << "/" << paper;
        }
      }
    }
  }
}

TEST(BbsScreen, SameScreenForBothWrapsAndNeverAScroll) {
  Renderer renderer(BbsOptions());
  BbsTerminal immediate(BbsTerminal::Wrap::Immediate), deferred(BbsTerminal::Wrap::Deferred);

  pc::Picture frames[4] = {BusyPicture(0), BusyPicture(0), BusyPicture(0), BusyPicture(0)};
  // Frame 2: a few cells along the right edge and the bottom row change.
  for (int y = 0; y < 25; y += 3) frames[1].At(79, y).character = 'Z';
  for (int x = 60; x < 80; ++x) frames[1].At(x, 24).character = 'Q';
  // Frame 3: a palette step dims every colour towards black: colour steps through the 16.
  frames[2] = frames[1];
  for (pc::PictureCell& c : frames[2].cells) {
    c.foreground = {static_cast<uint8_t>(c.foreground.r / 2),
                    static_cast<uint8_t>(c.foreground.g / 2),
                    static_cast<uint8_t>(c.foreground.b / 2)};
  }
  // Frame 4: a new screen, shifted by a row (no scroll region in this mode: redrawn).
  frames[3] = BusyPicture(13);

  std::string all;
  for (int i = 0; i < 4; ++i) {
    std::string out;
    renderer.Render(frames[i], out);
    all += out;
    immediate.Feed(out);
    deferred.Feed(out);
    const std::string what = "frame " + std::to_string(i + 1);
    ExpectShows(immediate, frames[i], (what + ", wrapping at once").c_str());
    ExpectShows(deferred, frames[i], (what + ", wrapping late").c_str());
    EXPECT_EQ(immediate.Scrolls(), 0) << what;
    EXPECT_EQ(deferred.Scrolls(), 0) << what;
  }
  EXPECT_EQ(door_test::BbsOffence(all), "");
}

// The cursor shown at its place without a shape sequence, and hidden again.
TEST(BbsScreen, CursorOnlyShownAndHidden) {
  Renderer renderer(BbsOptions());
  pc::Picture p = BusyPicture(5);
  p.cursor = {true, true, 40, 12, 14, 15};
  std::string out;
  renderer.Render(p, out);
  p.cursor.visible = false;
  renderer.Render(p, out);
  EXPECT_EQ(door_test::BbsOffence(out), "");
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

}  // namespace
