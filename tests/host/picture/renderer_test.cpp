// The renderer against the VGA's own rules, computed dot by dot from text memory, the palette
// registers and the DAC: what the monitor shows for each scroll position, the ninth column,
// colours, the cursor and blink.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "host/picture/text_renderer.h"
#include "pc/machine.h"
#include "tests/host/picture/test_support.h"

namespace {

using host::picture::Image;
using host::picture::PackRgb;
using host::picture::VgaTextRenderer;
using pc::vga::FrameTiming;

constexpr uint16_t kCrtc = 0x3D4;

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    machine.Con().TextMode(3);
    Crtc(0x0A, 0x20);  // cursor off unless a test wants it
  }

  void Crtc(uint8_t index, uint8_t value) {
    machine.OutWord(kCrtc, static_cast<uint16_t>(index | value << 8));
  }
  void Attribute(uint8_t index, uint8_t value) {
    machine.Video().Attributes().ResetFlipFlop();
    machine.Out(0x3C0, static_cast<uint8_t>(index | 0x20));
    machine.Out(0x3C0, value);
  }
  void Dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    machine.Out(0x3C8, index);
    for (uint8_t v : {r, g, b}) machine.Out(0x3C9, v);
  }
  void Put(int column, int row, uint8_t character, uint8_t attribute) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>((row * 80 + column) * 2);
    machine.Mem().Write8(at, character);
    machine.Mem().Write8(at + 1, attribute);
  }
  // The registers a smooth scroll to pixel column x, scan line y programs with 9x16 cells.
  void ScrollTo(int x, int y) {
    const int r = x % 9;
    const int start = (y / 16) * 80 + x / 9;
    Crtc(0x0C, static_cast<uint8_t>(start >> 8));
    Crtc(0x0D, static_cast<uint8_t>(start));
    Crtc(0x08, static_cast<uint8_t>(y % 16));
    Attribute(0x13, static_cast<uint8_t>(r > 0 ? r - 1 : 8));
  }
  void AdvanceToFrame(uint64_t frame) { clock.WaitUntil(frame * FrameTiming::kFrame + 1, false); }

  Image Render() {
    Image image;
    renderer.Render(machine.Snapshot(), image);
    return image;
  }

  uint32_t Colour(uint8_t colour) {
    const auto& vga = machine.Video();
    const auto& e = vga.DacUnit().Entry(vga.Attributes().DacIndex(colour));
    return PackRgb(
        {pc::vga::Expand6To8(e.red), pc::vga::Expand6To8(e.green), pc::vga::Expand6To8(e.blue)});
  }

  // What the VGA sends for the dot at (x, y) of the screen when the display starts at pixel
  // column scrollX and scan line scrollY of text memory (80 cells a row, 9x16 dots a cell).
  uint32_t Reference(int x, int y, int scrollX, int scrollY, bool blinkVisible = true) {
    const int dotX = x + scrollX, lineY = y + scrollY;
    const int cell = (lineY / 16) * 80 + dotX / 9;
    const int dot = dotX % 9, line = lineY % 16;
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>(cell * 2);
    const uint8_t character = machine.Mem().Read8(at);
    const uint8_t attribute = machine.Mem().Read8(at + 1);
    const uint8_t glyph = picture_test::DefaultFont().Row(character, line);
    const bool lineGraphics = machine.Video().Attributes().LineGraphics();
    bool on = dot < 8 ? (glyph >> (7 - dot)) & 1
                      : character >= 0xC0 && character <= 0xDF && lineGraphics && (glyph & 1);
    if ((attribute & 0x80) && !blinkVisible) on = false;
    return on ? Colour(attribute & 0x0F) : Colour((attribute >> 4) & 0x07);
  }

  // Text memory rows 1..60 with every character (line-drawing ones included) in varied colours.
  void FillTextMemory() {
    for (int i = 0; i < 60 * 80; ++i) {
      const int row = i / 80;
      Put(i % 80, row, static_cast<uint8_t>(i * 7 + row * 3),
          static_cast<uint8_t>((i * 13 + row * 5) & 0x7F));
    }
  }

  pc::VirtualClock clock;
  // On the heap: the machine holds a megabyte, and a fixture that large confuses the sanitizer's
  // type checks of the parameterised tests' second base.
  std::unique_ptr<pc::Machine> ownMachine = std::make_unique<pc::Machine>(clock);
  pc::Machine& machine = *ownMachine;
  VgaTextRenderer renderer{picture_test::DefaultFont()};
};

struct ScrollCase {
  const char* name;
  int x, y;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollPositions : public RendererTest, public testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollPositions, EveryDotIsWhereTheVgaShowsIt) {
  const ScrollCase& c = GetParam();
  FillTextMemory();
  ScrollTo(c.x, c.y);
  const Image image = Render();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  int wrong = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const uint32_t expected = Reference(x, y, c.x, c.y);
      if (image.At(x, y) != expected && wrong++ < 5) {
        ADD_FAILURE() << "dot (" << x << ", " << y << "): " << std::hex << image.At(x, y)
                      << " instead of " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, ScrollPositions,
    testing::Values(ScrollCase{"Home", 0, 0},
                    // Row 1 from its fifth scan line: start address 80, preset row scan 4.
                    ScrollCase{"ScanLine20", 0, 20},
                    // The sound panel fully up: start address 560, row scan 0.
                    ScrollCase{"ScanLine112", 0, 112}, ScrollCase{"LastScanLineOfRow0", 0, 15},
                    // 9-dot panning: 1 pixel is register value 0, 8 pixels value 7, 9 the next
                    // column with value 8.
                    ScrollCase{"OnePixel", 1, 0}, ScrollCase{"EightPixels", 8, 0},
                    ScrollCase{"NinePixels", 9, 0}, ScrollCase{"Diagonal", 10, 20},
                    ScrollCase{"BothInsideACell", 17, 37}),
    [](const testing::TestParamInfo<ScrollCase>& test) { return std::string(test.param.name); });

TEST_F(RendererTest, NinthColumnRepeatsTheEighthOnlyForLineDrawingCharacters) {
  struct Case {
    uint8_t character;
    bool lineGraphics;
    bool repeats;
  };
  const Case cases[] = {
      {0xC4, true, true},  {0xC0, true, true},   {0xDB, true, true},
      {0xDF, true, true},  {0xB2, true, false},  {0xBF, true, false},
      {0xE0, true, false}, {0xC4, false, false}, {0xDB, false, false},
  };
  const uint8_t modeControl = machine.Video().Attributes().Register(0x10);
  for (const Case& c : cases) {
    Attribute(0x10,
              static_cast<uint8_t>(c.lineGraphics ? modeControl | 0x04 : modeControl & ~0x04));
    Put(0, 0, c.character, 0x1F);
    const Image image = Render();
    int eighthSet = 0;
    for (int line = 0; line < 16; ++line) {
      const uint32_t eighth = image.At(7, line);
      eighthSet += eighth == Colour(0x0F);
      const uint32_t expected = c.repeats ? eighth : Colour(0x01);
      EXPECT_EQ(image.At(8, line), expected)
          << std::hex << "character " << int{c.character} << " line graphics " << c.lineGraphics
          << " line " << std::dec << line;
    }
    if (c.character != 0xBF && c.character != 0xE0) {
      EXPECT_GT(eighthSet, 0) << "character " << int{c.character} << " should use its eighth dot";
    }
  }
}

TEST_F(RendererTest, ColoursFollowTheDacAndThePaletteRegisters) {
  Put(0, 0, 0xDB, 0x41);  // full block: every dot foreground 1
  Put(1, 0, 0x20, 0x41);  // space: every dot background 4
  const uint32_t before = Render().At(0, 0);
  Dac(1, 63, 32, 0);
  Dac(4, 0, 0, 21);
  Image image = Render();
  EXPECT_NE(image.At(0, 0), before);
  EXPECT_EQ(image.At(0, 0), 0xFFFF8200u);   // 63 -> 255, 32 -> 130
  EXPECT_EQ(image.At(12, 7), 0xFF000055u);  // 21 -> 85
  // Palette register 1 pointing at DAC entry 4 shows entry 4's colour for attribute colour 1.
  Attribute(0x01, 0x04);
  image = Render();
  EXPECT_EQ(image.At(3, 3), 0xFF000055u);
}

TEST_F(RendererTest, CursorCoversItsScanLinesInTheForegroundColour) {
  struct Case {
    const char* name;
    uint8_t start, end;
    int firstLine, lastLine;  // drawn lines; first > last: none
  };
  const Case cases[] = {
      {"Underline", 14, 15, 14, 15},       {"Block", 0, 15, 0, 15},
      {"Lines6To7", 6, 7, 6, 7},           {"OneLine", 13, 13, 13, 13},
      {"Disabled", 0x20 | 6, 7, 1, 0},     {"StartAfterEnd", 10, 5, 1, 0},
      {"EndBelowTheCell", 12, 20, 12, 15},
  };
  Put(3, 2, 'A', 0x1E);
  Crtc(0x0E, 0);
  Crtc(0x0F, 2 * 80 + 3);
  for (const Case& c : cases) {
    Crtc(0x0A, c.start);
    Crtc(0x0B, c.end);
    const Image image = Render();
    for (int line = 0; line < 16; ++line) {
      const bool cursor = line >= c.firstLine && line <= c.lastLine;
      for (int dot = 0; dot < 9; ++dot) {
        const int x = 3 * 9 + dot, y = 2 * 16 + line;
        const uint32_t expected = cursor ? Colour(0x0E) : Reference(x, y, 0, 0);
        ASSERT_EQ(image.At(x, y), expected) << c.name << " line " << line << " dot " << dot;
      }
    }
  }
}

TEST_F(RendererTest, CursorBlinksEightFramesOnEightOffAndScrollsWithTheText) {
  Put(5, 4, ' ', 0x07);
  Crtc(0x0E, (4 * 80 + 5) >> 8);
  Crtc(0x0F, (4 * 80 + 5) & 0xFF);
  Crtc(0x0A, 0);
  Crtc(0x0B, 15);
  const int x = 5 * 9 + 4;
  EXPECT_EQ(Render().At(x, 4 * 16 + 8), Colour(0x07));
  AdvanceToFrame(8);
  EXPECT_EQ(Render().At(x, 4 * 16 + 8), Colour(0x00));
  AdvanceToFrame(16);
  // Scrolled down by 20 scan lines, the cursor moves up with its cell.
  ScrollTo(0, 20);
  const Image image = Render();
  EXPECT_EQ(image.At(x, 4 * 16 + 8 - 20), Colour(0x07));
  EXPECT_EQ(image.At(x, 4 * 16 + 8), Reference(x, 4 * 16 + 8, 0, 20));
}

TEST_F(RendererTest, BlinkingCharactersShowSixteenFramesAndHideSixteen) {
  FillTextMemory();
  Put(0, 0, 'A', 0x9E);  // blink, yellow on blue
  auto glyphShown = [&](const Image& image) {
    int fg = 0;
    for (int line = 0; line < 16; ++line) {
      for (int dot = 0; dot < 9; ++dot) fg += image.At(dot, line) == Colour(0x0E);
    }
    return fg;
  };
  EXPECT_GT(glyphShown(Render()), 0);
  AdvanceToFrame(15);
  EXPECT_GT(glyphShown(Render()), 0);
  AdvanceToFrame(16);
  const Image hidden = Render();
  EXPECT_EQ(glyphShown(hidden), 0);
  EXPECT_EQ(hidden.At(2, 5), Colour(0x01));
  // Cells without the blink bit are untouched by the phase.
  for (int y = 16; y < 400; y += 7) {
    for (int x = 0; x < 720; x += 5) ASSERT_EQ(hidden.At(x, y), Reference(x, y, 0, 0, false));
  }
  AdvanceToFrame(32);
  EXPECT_GT(glyphShown(Render()), 0);
  // With blinking off in the mode control register, bit 7 selects bright backgrounds instead.
  const uint8_t modeControl = machine.Video().Attributes().Register(0x10);
  Attribute(0x10, static_cast<uint8_t>(modeControl & ~0x08));
  AdvanceToFrame(48);
  const Image bright = Render();
  EXPECT_GT(glyphShown(bright), 0);
  EXPECT_EQ(bright.At(2, 5), Colour(0x09));
}

TEST_F(RendererTest, EightDotCellsAndBlankedDisplay) {
  FillTextMemory();
  // Sequencer clocking mode bit 0: 8-dot characters, 640 dots a line, no ninth column.
  machine.Out(0x3C4, 0x01);
  machine.Out(0x3C5, static_cast<uint8_t>(machine.In(0x3C5) | 0x01));
  Image image = Render();
  ASSERT_EQ(image.width, 640);
  for (int y = 0; y < 400; y += 3) {
    for (int x = 0; x < 640; ++x) {
      const int column = x / 8, dot = x % 8, line = y % 16;
      const pc::Linear at = pc::kColourText + static_cast<pc::Linear>(((y / 16) * 80 + column) * 2);
      const uint8_t glyph = picture_test::DefaultFont().Row(machine.Mem().Read8(at), line);
      const uint8_t attribute = machine.Mem().Read8(at + 1);
      const uint32_t expected =
          (glyph >> (7 - dot)) & 1 ? Colour(attribute & 0x0F) : Colour((attribute >> 4) & 0x07);
      ASSERT_EQ(image.At(x, y), expected) << "dot (" << x << ", " << y << ")";
    }
  }
  // Palette address source off (index written without bit 5): the screen is black.
  machine.Video().Attributes().ResetFlipFlop();
  machine.Out(0x3C0, 0x00);
  image = Render();
  for (uint32_t p : image.pixels) ASSERT_EQ(p, 0xFF000000u);
}

}  // namespace

// A blink of the cursor redrawn as its cell alone gives the frame a whole render gives, wherever
// the cell lies: whole, cut by an edge of the screen when scrolled, or off it.
TEST_F(RendererTest, CursorCellAloneMatchesTheWholeFrameAtEachBlink) {
  struct Case {
    const char* name;
    int scrollX, scrollY;  // pixels, as ScrollTo
    int column, row;       // the cursor's cell in text memory
    bool onScreen;
    bool eightDots = false;  // 8-dot cells (640 dots a line) instead of 9
  };
  const Case cases[] = {
      {"TopLeft", 0, 0, 0, 0, true},
      {"InAField", 0, 0, 41, 9, true},
      {"CutByTheLeftEdge", 4, 0, 0, 5, true},
      {"CutByTheRightEdge", 4, 0, 80, 3, true},
      {"CutByTheTop", 0, 20, 5, 1, true},
      {"CutByTheBottom", 0, 20, 5, 25, true},
      {"ScrolledOffTheTop", 0, 40, 5, 0, false},
      {"EightDotCells", 0, 0, 41, 9, true, true},
  };
  FillTextMemory();
  Crtc(0x0A, 0);
  Crtc(0x0B, 15);
  uint64_t frame = 0;
  for (const Case& c : cases) {
    const int at = c.row * 80 + c.column;
    Crtc(0x0E, static_cast<uint8_t>(at >> 8));
    Crtc(0x0F, static_cast<uint8_t>(at));
    ScrollTo(c.scrollX, c.scrollY);
    // Sequencer clocking mode bit 0: 8-dot characters.
    machine.Out(0x3C4, 0x01);
    const uint8_t clocking = machine.In(0x3C5);
    machine.Out(0x3C5, static_cast<uint8_t>(c.eightDots ? clocking | 0x01 : clocking & ~0x01));
    frame += 16;
    AdvanceToFrame(frame);
    const pc::Picture on = machine.Snapshot();
    Image incremental = Render();
    AdvanceToFrame(frame + 8);
    const pc::Picture off = machine.Snapshot();
    ASSERT_TRUE(host::picture::OnlyCursorPhaseDiffers(off, on)) << c.name;
    ASSERT_NE(off.cursor.phaseOn, on.cursor.phaseOn) << c.name;
    const Image before = incremental;
    ASSERT_EQ(before.width, c.eightDots ? 640 : 720) << c.name;
    const host::picture::PixelArea area = renderer.RenderCursorCell(off, incremental);
    EXPECT_EQ(incremental.pixels, Render().pixels) << c.name;
    EXPECT_EQ(area.Empty(), !c.onScreen) << c.name;
    if (!c.onScreen) continue;
    // The area holds every pixel that changed, inside one cell.
    EXPECT_LE(area.width, c.eightDots ? 8 : 9) << c.name;
    EXPECT_LE(area.height, 16) << c.name;
    for (int y = 0; y < before.height; ++y) {
      for (int x = 0; x < before.width; ++x) {
        const bool inside =
            x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
        if (!inside) {
          ASSERT_EQ(before.At(x, y), incremental.At(x, y)) << c.name << " " << x << "," << y;
        }
      }
    }
    // And back on again.
    AdvanceToFrame(frame + 16);
    renderer.RenderCursorCell(machine.Snapshot(), incremental);
    EXPECT_EQ(incremental.pixels, before.pixels) << c.name;
  }
}

TEST_F(RendererTest, OnlyTheCursorsBlinkPhaseCountsAsACursorBlink) {
  Put(3, 2, 'A', 0x1E);
  Crtc(0x0E, 0);
  Crtc(0x0F, 2 * 80 + 3);
  Crtc(0x0A, 14);
  Crtc(0x0B, 15);
  const pc::Picture on = machine.Snapshot();
  AdvanceToFrame(8);
  EXPECT_TRUE(host::picture::OnlyCursorPhaseDiffers(machine.Snapshot(), on));
  Put(4, 2, 'B', 0x1E);
  EXPECT_FALSE(host::picture::OnlyCursorPhaseDiffers(machine.Snapshot(), on)) << "a cell changed";
  Put(4, 2, ' ', 0x07);
  const pc::Picture base = machine.Snapshot();
  Crtc(0x0F, 2 * 80 + 4);
  EXPECT_FALSE(host::picture::OnlyCursorPhaseDiffers(machine.Snapshot(), base)) << "it moved";
  Crtc(0x0F, 2 * 80 + 3);
  Crtc(0x0A, 0);
  EXPECT_FALSE(host::picture::OnlyCursorPhaseDiffers(machine.Snapshot(), base)) << "new shape";
  Crtc(0x0A, 14);
  ScrollTo(0, 3);
  EXPECT_FALSE(host::picture::OnlyCursorPhaseDiffers(machine.Snapshot(), base)) << "scrolled";
}
