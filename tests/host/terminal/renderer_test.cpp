// The renderer's output run through a real terminal emulator (libvterm): after every frame the
// emulated screen must show the machine's picture cell by cell, colours included, in every colour
// mode and both character sets, across the program's own slides, fades, blink phases, smooth
// scrolling and terminal resizes.

#include "host/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "assets/screens.h"
#include "input/cursor_control.h"
#include "pc/charset.h"
#include "pc/machine.h"
#include "pc/vga/input_status.h"
#include "screen/cursor.h"
#include "screen/direct_video.h"
#include "screen/palette.h"
#include "screen/scroll.h"
#include "screen/transitions.h"
#include "screen/uncrunch.h"
#include "tests/host/terminal/vterm_screen.h"

namespace {

using host::terminal::Charset;
using host::terminal::ColourMode;
using host::terminal::Renderer;
using host::terminal::RendererOptions;
using terminal_test::TermCell;
using terminal_test::TermColour;
using terminal_test::VtermScreen;

constexpr pc::Nanos kFrame = pc::vga::FrameTiming::kFrame;

// ANSI colour numbers of the VGA colours (VGA 1 is blue, ANSI 1 red).
constexpr int kAnsiOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool BlankGlyph(uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }

// The terminal colour a cell colour must come out as, found by brute force. Ties between equally
// near palette entries are accepted either way, so colours compare by distance.
struct Expected {
  TermColour colour;
  bool bold = false;
};

Expected ExpectedColour(ColourMode mode, pc::Rgb c, bool paper) {
  using host::terminal::ColourDistance;
  switch (mode) {
    case ColourMode::TrueColour:
      return {TermColour::FromRgb(c.r, c.g, c.b)};
    case ColourMode::Indexed256: {
      int best = 16;
      for (int i = 17; i < 256; ++i) {
        if (ColourDistance(c, host::terminal::Xterm256Rgb(i)) <
            ColourDistance(c, host::terminal::Xterm256Rgb(best))) {
          best = i;
        }
      }
      return {TermColour::Indexed(best)};
    }
    case ColourMode::Ansi16:
    case ColourMode::Bbs16: {
      const int count = mode == ColourMode::Bbs16 && paper ? 8 : 16;
      int best = 0;
      for (int i = 1; i < count; ++i) {
        if (ColourDistance(c, host::terminal::VgaRgb(i)) <
            ColourDistance(c, host::terminal::VgaRgb(best))) {
          best = i;
        }
      }
      if (mode == ColourMode::Ansi16) {
        return {TermColour::Indexed(kAnsiOfVga[best & 7] + (best >= 8 ? 8 : 0))};
      }
      return {TermColour::Indexed(kAnsiOfVga[best & 7]), best >= 8};
    }
    case ColourMode::Monochrome:
      return {};
  }
  return {};
}

// Equal, or an equally near palette entry.
bool SameColour(ColourMode mode, const TermColour& got, const TermColour& want, pc::Rgb source) {
  if (got == want) return true;
  if (got.kind != TermColour::Kind::Index || want.kind != TermColour::Kind::Index) return false;
  using host::terminal::ColourDistance;
  if (mode == ColourMode::Indexed256) {
    return got.index >= 16 && ColourDistance(source, host::terminal::Xterm256Rgb(got.index)) ==
                                  ColourDistance(source, host::terminal::Xterm256Rgb(want.index));
  }
  auto vga = [](int ansi) {
    for (int v = 0; v < 8; ++v) {
      if (kAnsiOfVga[v] == (ansi & 7)) return v + (ansi & 8);
    }
    return 0;
  };
  return ColourDistance(source, host::terminal::VgaRgb(vga(got.index))) ==
         ColourDistance(source, host::terminal::VgaRgb(vga(want.index)));
}

char32_t ExpectedGlyph(Charset charset, uint8_t c) {
  return pc::Cp437ToUnicode(charset == Charset::Cp437 ? host::terminal::SafeCp437(c) : c);
}

// Every control byte in the output is CR, LF or the start of a complete CSI sequence: no byte of
// content can act as a control. In UTF-8 the text is valid UTF-8 without C1 characters.
void ExpectOnlyOurControls(std::string_view out, Charset charset) {
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(out[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "at byte " << i;
      size_t j = i + 2;
      while (j < out.size() && static_cast<uint8_t>(out[j]) >= 0x20 &&
             static_cast<uint8_t>(out[j]) <= 0x3F) {
        ++j;
      }
      ASSERT_LT(j, out.size()) << "unfinished sequence at byte " << i;
      ASSERT_TRUE(out[j] >= 0x40 && out[j] <= 0x7E) << "bad final at byte " << j;
      i = j;
    } else if (b < 0x20 || b == 0x7F) {
      ASSERT_TRUE(b == '\r' || b == '\n') << "control byte " << int(b) << " at " << i;
    } else if (b >= 0x80 && charset == Charset::Utf8) {
      // Lead byte and continuations; C2 80-9F would be C1 controls.
      const size_t length = b >= 0xF0 ? 4u : b >= 0xE0 ? 3u : 2u;
      ASSERT_GE(b, 0xC2) << "at " << i;
      ASSERT_LE(i + length, out.size());
      for (size_t k = 1; k < length; ++k) {
        ASSERT_EQ(static_cast<uint8_t>(out[i + k]) & 0xC0, 0x80) << "at " << i + k;
      }
      ASSERT_FALSE(b == 0xC2 && static_cast<uint8_t>(out[i + 1]) < 0xA0) << "C1 at " << i;
      i += static_cast<size_t>(length - 1);
    }
  }
}

// A machine in text mode 3 on the virtual clock, with the program's screen operations.
struct Stage {
  pc::VirtualClock clock;
  std::unique_ptr<pc::Machine> machine = std::make_unique<pc::Machine>(clock);
  screen::Transitions transitions{*machine};
  screen::Palette palette{*machine};
  screen::Cursor cursor{*machine};
  screen::SmoothScrolling scrolling{*machine};

  Stage() { machine->Con().TextMode(3); }
  void Decode(const screen::CrunchedScreen& s, uint8_t row) {
    screen::UncrunchScreen(machine->Mem(), s, row, 1, static_cast<uint16_t>(s.size()));
  }
  // Runs `action` once per display frame until the machine's waits reach `until`.
  void EveryFrame(pc::Nanos until, const std::function<void()>& action) {
    for (pc::Nanos t = clock.Now() + kFrame; t <= until; t += kFrame) clock.Schedule(t, action);
  }
};

// One colour mode and charset of the renderer; `name` is the case's name in the test list.
struct RendererCase {
  const char* name;
  ColourMode mode;
  Charset charset;
};

void PrintTo(const RendererCase& c, std::ostream* os) { *os << c.name; }

class RendererMatrix : public ::testing::TestWithParam<RendererCase> {
 protected:
  ColourMode Mode() const { return GetParam().mode; }
  Charset Chars() const { return GetParam().charset; }

  void SetUp() override {
    RendererOptions options;
    options.colours = Mode();
    options.charset = Chars();
    renderer = std::make_unique<Renderer>(options);
    vt = std::make_unique<VtermScreen>(80, 25);
  }

  void Resize(int columns, int rows) {
    renderer->SetTerminalSize(columns, rows);
    vt->Resize(columns, rows);
  }

  std::string Present() {
    std::string out;
    renderer->Render(stage.machine->Snapshot(), out);
    ExpectOnlyOurControls(out, Chars());
    vt->Feed(out, Chars() == Charset::Cp437);
    ++frames;
    return out;
  }

  // The emulated terminal shows `p`: centred, margins blank in the default colours, the cursor
  // where the picture has it and hidden when it is hidden. A 24-row terminal shows rows 2-25, or
  // rows 1-24 while the cursor is on row 1.
  void ExpectShows(const pc::Picture& p, const std::string& where) {
    const int rowShift = p.rowScan * 2 > p.charHeight ? 1 : 0;
    const int columnShift = p.panPixels * 2 > p.charWidth ? 1 : 0;
    const int shown = vt->Rows() >= 25 ? 25 : 24;
    const bool cursorOnTop = p.cursor.visible && p.cursor.row - rowShift == 0 &&
                             p.cursor.column - columnShift >= 0 &&
                             p.cursor.column - columnShift < 80;
    const int first = shown == 25 || cursorOnTop ? 0 : 1;
    const int ox = (vt->Columns() - 80) / 2, oy = (vt->Rows() - shown) / 2;
    int failures = 0;
    for (int y = 0; y < vt->Rows() && failures < 5; ++y) {
      for (int x = 0; x < vt->Columns() && failures < 5; ++x) {
        const TermCell got = vt->At(x, y);
        const int sx = x - ox, sy = y - oy;
        std::string cellName = where + ": cell " + std::to_string(sx) + "," + std::to_string(sy);
        if (sx < 0 || sx >= 80 || sy < 0 || sy >= shown) {
          if (got.character != U' ' || !(got.bg == TermColour{})) {
            ADD_FAILURE() << where << ": margin cell " << x << "," << y << " not blank";
            ++failures;
          }
          continue;
        }
        const pc::PictureCell& cell = p.At(sx + columnShift, first + sy + rowShift);
        const pc::Rgb ink = cell.Ink(p.blinkVisible);
        if (Mode() == ColourMode::Monochrome) {
          // Without colour every glyph that stands out from its paper still shows, and a paper
          // that is clearly not black shows as reverse video (highlights, boxes).
          auto most = [](int a, int b, int c) { return std::max(a, std::max(b, c)); };
          const int contrast =
              most(std::abs(ink.r - cell.background.r), std::abs(ink.g - cell.background.g),
                   std::abs(ink.b - cell.background.b));
          const int paperLevel = most(cell.background.r, cell.background.g, cell.background.b);
          bool ok = got.fg == TermColour{} && got.bg == TermColour{};
          if (BlankGlyph(cell.character) || contrast == 0) ok = ok && got.character == U' ';
          if (!BlankGlyph(cell.character) && contrast >= 0x40) {
            ok = ok && got.character == ExpectedGlyph(Chars(), cell.character);
          }
          if (paperLevel >= 0x80) ok = ok && got.reverse;
          if (paperLevel < 0x20) ok = ok && !got.reverse;
          if (!ok) {
            ADD_FAILURE() << cellName << " (char " << int(cell.character) << " attr "
                          << int(cell.attribute) << "): shows U+" << std::hex << int(got.character)
                          << std::dec << (got.reverse ? " reverse" : "") << " fg "
                          << got.fg.ToString() << " bg " << got.bg.ToString();
            ++failures;
          }
          continue;
        }
        const Expected paper = ExpectedColour(Mode(), cell.background, true);
        const Expected fg = ExpectedColour(Mode(), ink, false);
        const bool blank =
            BlankGlyph(cell.character) || (fg.colour == paper.colour && fg.bold == paper.bold);
        bool ok = SameColour(Mode(), got.bg, paper.colour, cell.background) && !got.reverse;
        if (blank) {
          ok = ok && got.character == U' ';
        } else {
          ok = ok && got.character == ExpectedGlyph(Chars(), cell.character) &&
               SameColour(Mode(), got.fg, fg.colour, ink) &&
               (Mode() != ColourMode::Bbs16 || got.bold == fg.bold);
        }
        if (!ok) {
          ADD_FAILURE() << cellName << " (char " << int(cell.character) << " attr "
                        << int(cell.attribute) << "): shows U+" << std::hex << int(got.character)
                        << std::dec << " fg " << got.fg.ToString() << " bg " << got.bg.ToString()
                        << "; wanted fg " << fg.colour.ToString() << " bg "
                        << paper.colour.ToString();
          ++failures;
        }
      }
    }
    const int cx = p.cursor.column - columnShift, cy = p.cursor.row - rowShift - first;
    const bool cursorShown = p.cursor.visible && cx >= 0 && cx < 80 && cy >= 0 && cy < shown;
    EXPECT_EQ(vt->CursorVisible(), cursorShown) << where;
    if (cursorShown) {
      EXPECT_EQ(vt->CursorColumn(), ox + cx) << where;
      EXPECT_EQ(vt->CursorRow(), oy + cy) << where;
    }
  }

  void PresentAndCheck(const std::string& where) {
    Present();
    ExpectShows(stage.machine->Snapshot(), where);
  }

  Stage stage;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<VtermScreen> vt;
  int frames = 0;
};

TEST_P(RendererMatrix, FirstPaintShowsThePictureAndAnUnchangedPictureSendsNothing) {
  stage.Decode(assets::MainMenuScreen, 1);
  stage.cursor.HideCursor();
  PresentAndCheck("first paint");
  EXPECT_EQ(Present(), "");
}

TEST_P(RendererMatrix, EveryFrameOfASlideInAndASlideOut) {
  stage.Decode(assets::MainMenuScreen, 1);
  stage.cursor.HideCursor();
  PresentAndCheck("menu");
  stage.Decode(assets::CoderFormScreen, 26);
  int checked = 0;
  stage.EveryFrame(stage.clock.Now() + 400 * pc::kMillisecond,
                   [&] { PresentAndCheck("slide in, frame " + std::to_string(++checked)); });
  stage.transitions.SlideIn();
  PresentAndCheck("after slide in");
  stage.EveryFrame(stage.clock.Now() + 400 * pc::kMillisecond,
                   [&] { PresentAndCheck("slide out, frame " + std::to_string(++checked)); });
  stage.transitions.SlideOut();
  PresentAndCheck("after slide out");
  EXPECT_GT(checked, 20);
}

TEST_P(RendererMatrix, SlideStepByStepInAWiderTerminal) {
  // One frame per slide step: each frame moves every row by exactly one column, with margins
  // beside the screen that moving parts of rows must leave blank.
  Resize(97, 28);
  stage.Decode(assets::ExitScreen, 1);
  stage.cursor.HideCursor();
  PresentAndCheck("exit screen");
  stage.Decode(assets::MainMenuScreen, 26);
  int step = 0;
  for (pc::Nanos t = screen::kSlideStepMilliseconds * pc::kMillisecond; step < 80;
       t += screen::kSlideStepMilliseconds * pc::kMillisecond, ++step) {
    stage.clock.Schedule(stage.clock.Now() + t,
                         [&, step] { PresentAndCheck("slide step " + std::to_string(step)); });
  }
  stage.transitions.SlideIn();
  PresentAndCheck("slid in");
}

TEST_P(RendererMatrix, EveryFrameOfAFadeOutAndIn) {
  stage.Decode(assets::MainMenuScreen, 1);
  stage.palette.CapturePalette();
  int checked = 0;
  stage.EveryFrame(stage.clock.Now() + 700 * pc::kMillisecond,
                   [&] { PresentAndCheck("fade frame " + std::to_string(++checked)); });
  stage.palette.FadeOut(5);
  stage.palette.FadeIn(5);
  PresentAndCheck("faded in");
  // A single fade step, alone.
  stage.palette.SetFadeLevel(40);
  PresentAndCheck("level 40");
  stage.palette.SetFadeLevel(39);
  PresentAndCheck("level 39");
}

TEST_P(RendererMatrix, BlinkPhasesShowAndHideBlinkingCells) {
  stage.Decode(assets::MainMenuScreen, 1);
  auto& mem = stage.machine->Mem();
  for (int x = 10; x < 30; ++x) {
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(5 * 160 + x * 2),
               static_cast<uint8_t>('A' + x % 26));
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(5 * 160 + x * 2 + 1),
               static_cast<uint8_t>(0x80 | (x % 8) << 4 | 0x0E));
  }
  PresentAndCheck("blink on");
  EXPECT_TRUE(renderer->DependsOnBlink());
  stage.clock.WaitUntil(16 * kFrame, false);
  ASSERT_FALSE(stage.machine->Snapshot().blinkVisible);
  PresentAndCheck("blink off");
  EXPECT_EQ(vt->At(20, 5).character, U' ');
  stage.clock.WaitUntil(32 * kFrame, false);
  PresentAndCheck("blink on again");
  // No blinking cells: the look does not depend on the phase.
  for (int x = 10; x < 30; ++x)
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(5 * 160 + x * 2 + 1), 0x0E);
  PresentAndCheck("no blink");
  EXPECT_FALSE(renderer->DependsOnBlink());
}

TEST_P(RendererMatrix, ResizesRepaintCentredAndTooSmallAsksToEnlarge) {
  stage.Decode(assets::MainMenuScreen, 1);
  stage.cursor.SetCursorPos(10, 12);
  stage.cursor.RestoreCursor();
  PresentAndCheck("80x25");
  Resize(101, 31);
  PresentAndCheck("101x31");
  for (const auto& [columns, rows] : {std::pair{60, 20}, std::pair{79, 30}, std::pair{80, 23}}) {
    Resize(columns, rows);
    Present();
    bool asked = false;
    for (int y = 0; y < rows; ++y) {
      asked = asked || vt->RowText(y).find("at least 80 x 24") != std::string::npos;
    }
    EXPECT_TRUE(asked) << columns << "x" << rows;
    EXPECT_FALSE(vt->CursorVisible());
  }
  // The program carries on while the terminal is too small; the new picture shows once it fits.
  stage.Decode(assets::CoderFormScreen, 1);
  EXPECT_EQ(Present(), "");
  Resize(82, 26);
  PresentAndCheck("82x26");
  stage.Decode(assets::MainMenuScreen, 1);
  PresentAndCheck("82x26 new picture");
}

TEST_P(RendererMatrix, TwentyFourRowsLeaveOutTheTopRowUnlessTheCursorIsThere) {
  Resize(80, 24);
  // The form: its top frame row is left out, the fields and the key hints on the bottom row show.
  stage.Decode(assets::CoderFormScreen, 1);
  stage.cursor.SetCursorPos(35, 2);
  stage.cursor.RestoreCursor();
  PresentAndCheck("form, cursor in the first field");
  EXPECT_NE(vt->RowText(23).find("F10 When Done"), std::string::npos);
  // The cursor on the top row brings it into view and leaves out the bottom one; back again
  // when it leaves.
  stage.cursor.SetCursorPos(10, 1);
  PresentAndCheck("cursor on the top row");
  stage.cursor.SetCursorPos(10, 25);
  PresentAndCheck("cursor on the bottom row");
  // The menu slides in, every frame in 24 rows.
  stage.cursor.HideCursor();
  stage.Decode(assets::MainMenuScreen, 26);
  int checked = 0;
  stage.EveryFrame(stage.clock.Now() + 400 * pc::kMillisecond,
                   [&] { PresentAndCheck("slide in, frame " + std::to_string(++checked)); });
  stage.transitions.SlideIn();
  PresentAndCheck("menu");
  EXPECT_NE(vt->RowText(21).find("1. Reviewer"), std::string::npos);  // picture row 23
  // A terminal grown to 25 rows shows all of them, shrunk to 24 again the 24.
  Resize(80, 25);
  PresentAndCheck("80x25");
  Resize(80, 24);
  PresentAndCheck("80x24 again");
  Resize(84, 24);
  PresentAndCheck("84x24");
}

TEST_P(RendererMatrix, SmoothScrollShowsAtRowGranularity) {
  // The sound panel's glide: the display start moves down one scan line per frame.
  Resize(90, 27);  // the screen's rows are a scroll region inside the terminal
  stage.Decode(assets::CoderFormScreen, 1);
  stage.Decode(assets::SoundPanelScreen, 27);
  stage.cursor.HideCursor();
  PresentAndCheck("form");
  int checked = 0;
  stage.EveryFrame(stage.clock.Now() + 130 * kFrame,
                   [&] { PresentAndCheck("scroll frame " + std::to_string(++checked)); });
  stage.scrolling.SmoothScroll(0, 0, 0, 112);
  PresentAndCheck("panel shown");
  stage.EveryFrame(stage.clock.Now() + 130 * kFrame,
                   [&] { PresentAndCheck("scroll back frame " + std::to_string(++checked)); });
  stage.scrolling.SmoothScroll(0, 112, 0, 0);
  PresentAndCheck("panel hidden");
  EXPECT_GT(checked, 200);
}

TEST_P(RendererMatrix, AllGlyphsInManyColours) {
  auto& mem = stage.machine->Mem();
  for (int i = 0; i < 2000; ++i) {
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(i * 2), static_cast<uint8_t>(i & 0xFF));
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(i * 2 + 1),
               static_cast<uint8_t>((i * 7) & 0x7F));
  }
  PresentAndCheck("all glyphs");
  // And the same characters on other colours, over what is there.
  for (int i = 0; i < 2000; ++i) {
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(i * 2 + 1),
               static_cast<uint8_t>((i * 11 + 3) & 0x7F));
  }
  PresentAndCheck("recoloured");
}

TEST_P(RendererMatrix, CursorFollowsPositionAndShape) {
  stage.Decode(assets::CoderFormScreen, 1);
  struct ShapeCase {
    uint8_t start, end;
    int shape;
  };
  // Lines 6-7 are the normal cursor (emulated as 14-15 of 16 lines); 0-7 a full block.
  const ShapeCase cases[] = {{6, 7, VTERM_PROP_CURSORSHAPE_UNDERLINE},
                             {0, 7, VTERM_PROP_CURSORSHAPE_BLOCK},
                             {1, 2, VTERM_PROP_CURSORSHAPE_BAR_LEFT}};
  int column = 3;
  for (const ShapeCase& c : cases) {
    pc::Registers r;
    r.AX = 0x0100;  // video BIOS: set cursor shape
    r.CX = static_cast<uint16_t>(c.start << 8 | c.end);
    stage.machine->Interrupt(0x10, r);
    stage.cursor.SetCursorPos(static_cast<uint8_t>(column), 7);
    PresentAndCheck("cursor " + std::to_string(c.start) + "-" + std::to_string(c.end));
    EXPECT_EQ(vt->CursorShape(), c.shape) << int(c.start) << "-" << int(c.end);
    EXPECT_TRUE(vt->CursorBlinks());
    column += 20;
  }
  stage.cursor.HideCursor();
  PresentAndCheck("hidden");
}

// Every colour mode with each charset.
const RendererCase kRendererCases[] = {
    {"TrueColour_Utf8", ColourMode::TrueColour, Charset::Utf8},
    {"TrueColour_Cp437", ColourMode::TrueColour, Charset::Cp437},
    {"Indexed256_Utf8", ColourMode::Indexed256, Charset::Utf8},
    {"Indexed256_Cp437", ColourMode::Indexed256, Charset::Cp437},
    {"Ansi16_Utf8", ColourMode::Ansi16, Charset::Utf8},
    {"Ansi16_Cp437", ColourMode::Ansi16, Charset::Cp437},
    {"Bbs16_Utf8", ColourMode::Bbs16, Charset::Utf8},
    {"Bbs16_Cp437", ColourMode::Bbs16, Charset::Cp437},
    {"Mono_Utf8", ColourMode::Monochrome, Charset::Utf8},
    {"Mono_Cp437", ColourMode::Monochrome, Charset::Cp437},
};

INSTANTIATE_TEST_SUITE_P(ColourModesAndCharsets, RendererMatrix,
                         ::testing::ValuesIn(kRendererCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The field editor's two cursors, as the program sets them in a colour text mode: insert is a
// block, overwrite an underline, and each switch is sent when it happens.
TEST(Renderer, InsertAndOverwriteCursorsHaveTheirOwnShapes) {
  Stage stage;
  screen::DirectVideo video(*stage.machine);
  input::CursorControl cursor(*stage.machine, video);
  Renderer renderer;
  VtermScreen vt(80, 25);
  auto present = [&] {
    std::string out;
    renderer.Render(stage.machine->Snapshot(), out);
    vt.Feed(out);
    return out;
  };
  cursor.CursorGoto(10, 5);
  cursor.CursorOverwriteShape();
  present();
  EXPECT_EQ(vt.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  cursor.CursorInsertShape();
  EXPECT_NE(present(), "");
  EXPECT_EQ(vt.CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_TRUE(vt.CursorBlinks());
  cursor.CursorOverwriteShape();
  EXPECT_NE(present(), "");
  EXPECT_EQ(vt.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(present(), "");  // no change, nothing sent
}

// A band of about half the cell or more is a block, whatever the cell's height: the BIOS's own
// insert and overwrite cursors for 8-, 14- and 16-line cells, and the bands around the edge.
TEST(Renderer, CursorBandsMapToTerminalShapes) {
  struct Case {
    int height, start, end, shape;
  };
  const Case cases[] = {
      {8, 4, 7, VTERM_PROP_CURSORSHAPE_BLOCK},     {8, 6, 7, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {16, 8, 14, VTERM_PROP_CURSORSHAPE_BLOCK},   {16, 13, 14, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {14, 8, 13, VTERM_PROP_CURSORSHAPE_BLOCK},   {14, 12, 13, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {16, 0, 15, VTERM_PROP_CURSORSHAPE_BLOCK},   {16, 9, 14, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {16, 2, 5, VTERM_PROP_CURSORSHAPE_BAR_LEFT},
  };
  for (const Case& c : cases) {
    pc::Picture picture;
    picture.charHeight = c.height;
    picture.cursor.visible = true;
    picture.cursor.column = 3;
    picture.cursor.row = 4;
    picture.cursor.startLine = c.start;
    picture.cursor.endLine = c.end;
    Renderer renderer;
    VtermScreen vt(80, 25);
    std::string out;
    renderer.Render(picture, out);
    vt.Feed(out);
    EXPECT_EQ(vt.CursorShape(), c.shape) << c.start << "-" << c.end << " of " << c.height;
  }
}

// The renderer sends only what changed: cells it has no reason to touch keep whatever the
// terminal holds, even when that is not what the renderer believes.
TEST(Renderer, SendsOnlyChangedCells) {
  Stage stage;
  stage.Decode(assets::MainMenuScreen, 1);
  stage.cursor.HideCursor();
  Renderer renderer;
  VtermScreen vt(80, 25);
  std::string out;
  renderer.Render(stage.machine->Snapshot(), out);
  vt.Feed(out);
  // Scribble on the terminal behind the renderer's back.
  vt.Feed("\x1b[0m\x1b[1;1H##########\x1b[25;71H##########");
  stage.machine->Mem().Write8(pc::kColourText + 12 * 160 + 40 * 2, 'Q');
  out.clear();
  renderer.Render(stage.machine->Snapshot(), out);
  vt.Feed(out);
  EXPECT_EQ(vt.At(40, 12).character, U'Q');
  EXPECT_EQ(vt.RowText(0).substr(0, 10), "##########");
  EXPECT_EQ(vt.RowText(24).substr(70, 10), "##########");
}

// With the optional sequences off (what an ANSI.SYS-style terminal understands) the frames still
// come out right: plain cursor moves, SGR and characters.
TEST(Renderer, PlainSequencesOnly) {
  Stage stage;
  RendererOptions options;
  options.colours = ColourMode::Bbs16;
  options.charset = Charset::Cp437;
  options.eraseCharacters = options.insertDelete = options.scrollRegion = false;
  Renderer renderer(options);
  VtermScreen vt(80, 25);
  stage.Decode(assets::MainMenuScreen, 1);
  stage.cursor.HideCursor();
  std::string all;
  auto present = [&] {
    std::string out;
    renderer.Render(stage.machine->Snapshot(), out);
    vt.Feed(out, true);
    all += out;
  };
  present();
  stage.Decode(assets::CoderFormScreen, 26);
  stage.EveryFrame(stage.clock.Now() + 400 * pc::kMillisecond, present);
  stage.transitions.SlideIn();
  present();
  for (size_t i = 0; (i = all.find('\x1b', i)) != std::string::npos; ++i) {
    size_t j = i + 2;
    while (j < all.size() && all[j] >= 0x20 && all[j] <= 0x3F) ++j;
    const char final = all[j];
    EXPECT_NE(std::string_view("HABCDmJlh").find(final), std::string_view::npos)
        << "sequence ending in " << final;
  }
  const pc::Picture p = stage.machine->Snapshot();
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint8_t c = p.At(x, y).character;
      if (!BlankGlyph(c) && !(p.At(x, y).foreground == p.At(x, y).background)) {
        ASSERT_EQ(vt.At(x, y).character, ExpectedGlyph(Charset::Cp437, c)) << x << "," << y;
      }
    }
  }
}

TEST(Renderer, PrintedPictureKeepsRowsAboveTheCursorInColour) {
  Stage stage;
  stage.Decode(assets::ExitScreen, 1);
  stage.cursor.SetCursorPos(1, 20);
  RendererOptions options;
  options.colours = ColourMode::TrueColour;
  Renderer renderer(options);
  std::string out;
  renderer.AppendPrinted(stage.machine->Snapshot(), out);
  ExpectOnlyOurControls(out, Charset::Utf8);
  // Printed on a normal screen, the lines land at the top with the cursor below them.
  VtermScreen vt(80, 30);
  vt.Feed(out);
  const pc::Picture p = stage.machine->Snapshot();
  for (int y = 0; y < 19; ++y) {
    for (int x = 0; x < 80; ++x) {
      const pc::PictureCell& c = p.At(x, y);
      if (BlankGlyph(c.character) || c.foreground == c.background) continue;
      ASSERT_EQ(vt.At(x, y).character, pc::Cp437ToUnicode(c.character)) << x << "," << y;
      ASSERT_EQ(vt.At(x, y).fg,
                TermColour::FromRgb(c.foreground.r, c.foreground.g, c.foreground.b));
    }
  }
  EXPECT_EQ(vt.CursorRow(), 19);
  EXPECT_EQ(vt.CursorColumn(), 0);
  EXPECT_TRUE(vt.At(0, 19).bg == TermColour{});
  // The pen is back to the terminal's own colours.
  vt.Feed("x");
  EXPECT_TRUE(vt.At(0, 19).fg == TermColour{});
}

}  // namespace
