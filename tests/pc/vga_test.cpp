// The VGA register groups as a program reaches them through ports.

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/vga/text_colours.h"

namespace {

struct VgaTest : ::testing::Test {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
};

TEST_F(VgaTest, DacWriteIndexAutoIncrementsOverComponentsAndEntries) {
  machine.Out(0x3C8, 10);
  for (int v : {1, 2, 3, 4, 5, 6, 70})
    machine.Out(0x3C9, static_cast<uint8_t>(v));  // 70 keeps its low 6 bits
  const auto& e = machine.Video().DacUnit().Entries();
  EXPECT_EQ(e[10], (pc::vga::DacEntry{1, 2, 3}));
  EXPECT_EQ(e[11], (pc::vga::DacEntry{4, 5, 6}));
  EXPECT_EQ(e[12].red, 70 & 63);
  EXPECT_EQ(machine.In(0x3C8), 12);  // write index moved on past the two full entries
}

TEST_F(VgaTest, DacReadIndexReturnsComponentsInOrderAndWrapsAt255) {
  auto& e = machine.Video().DacUnit().Entries();
  e[255] = {7, 8, 9};
  e[0] = {10, 11, 12};
  machine.Out(0x3C7, 255);
  EXPECT_EQ(machine.In(0x3C7), 3);  // read mode
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(machine.In(0x3C9));
  EXPECT_EQ(got, (std::vector<int>{7, 8, 9, 10, 11, 12}));
  // A write-index write restarts the component counter of writes only.
  machine.Out(0x3C8, 3);
  EXPECT_EQ(machine.In(0x3C7), 0);
}

TEST_F(VgaTest, AttributeFlipFlopIsResetByReadingInputStatus) {
  // Index 13h with display on, then the value: the pel panning register.
  machine.Out(0x3C0, 0x33);
  machine.Out(0x3C0, 0x05);
  EXPECT_EQ(machine.Video().Attributes().PelPanning(), 5);
  // A lone write leaves the flip-flop at data; reading 3DAh puts it back at index.
  machine.Out(0x3C0, 0x33);
  EXPECT_TRUE(machine.Video().Attributes().FlipFlopAtData());
  machine.In(0x3DA);
  EXPECT_FALSE(machine.Video().Attributes().FlipFlopAtData());
  machine.Out(0x3C0, 0x31);  // taken as an index: overscan, display on
  machine.Out(0x3C0, 0x02);
  EXPECT_EQ(machine.Video().Attributes().Register(0x11), 2);
  EXPECT_EQ(machine.Video().Attributes().PelPanning(), 5);
}

TEST_F(VgaTest, PaletteAddressSourceOffBlanksThePicture) {
  machine.In(0x3DA);
  machine.Out(0x3C0, 0x13);  // bit 5 clear: display off
  machine.Out(0x3C0, 0x08);
  EXPECT_FALSE(machine.Snapshot().displayOn);
  machine.Out(0x3C0, 0x33);
  machine.Out(0x3C0, 0x08);
  EXPECT_TRUE(machine.Snapshot().displayOn);
}

TEST_F(VgaTest, CrtcSixteenBitWritesSetIndexAndValue) {
  machine.OutWord(0x3D4, 0x020C);  // start address high = 2
  machine.OutWord(0x3D4, 0x300D);  // low = 30h
  EXPECT_EQ(machine.Video().CrtController().StartAddress(), 0x0230);
  machine.Out(0x3D4, 0x0D);
  EXPECT_EQ(machine.In(0x3D5), 0x30);
}

TEST_F(VgaTest, StartAddressAndPresetRowScanChooseTheVisibleRows) {
  auto& mem = machine.Mem();
  for (int row = 0; row < 50; ++row)
    mem.Write8(pc::kColourText + static_cast<pc::Linear>(row * 160),
               static_cast<uint8_t>('A' + row % 26));
  machine.OutWord(0x3D4, static_cast<uint16_t>((560 >> 8) << 8 | 0x0C));
  machine.OutWord(0x3D4, static_cast<uint16_t>((560 & 0xFF) << 8 | 0x0D));
  machine.OutWord(0x3D4, 0x0508);  // preset row scan 5
  const pc::Picture p = machine.Snapshot();
  EXPECT_EQ(p.At(0, 0).character, 'A' + 7);  // memory row 8 (0-based 7) on top
  EXPECT_EQ(p.At(0, 24).character, 'A' + 31 % 26);
  EXPECT_EQ(p.At(0, 25).character, 'A' + 32 % 26);  // partial row exposed by the row scan
  EXPECT_EQ(p.rowScan, 5);
}

TEST_F(VgaTest, NineDotPanningOrderIsResolvedInThePicture) {
  struct Case {
    uint8_t pel;
    int pixels;
  };
  for (Case c : {Case{8, 0}, Case{0, 1}, Case{3, 4}, Case{7, 8}}) {
    machine.In(0x3DA);
    machine.Out(0x3C0, 0x33);
    machine.Out(0x3C0, c.pel);
    EXPECT_EQ(machine.Snapshot().panPixels, c.pixels) << "pel " << int(c.pel);
  }
}

TEST_F(VgaTest, PictureColoursGoThroughPaletteRegistersAndDac) {
  machine.Mem().Write8(pc::kColourText + 1, 0x1E);  // yellow on blue
  pc::Picture p = machine.Snapshot();
  EXPECT_EQ(p.At(0, 0).foreground, (pc::Rgb{255, 255, 85}));
  EXPECT_EQ(p.At(0, 0).background, (pc::Rgb{0, 0, 170}));
  // Colour 14 maps to DAC entry 3Eh; change it.
  machine.Out(0x3C8, 0x3E);
  for (int v : {63, 0, 0}) machine.Out(0x3C9, static_cast<uint8_t>(v));
  p = machine.Snapshot();
  EXPECT_EQ(p.At(0, 0).foreground, (pc::Rgb{255, 0, 0}));
}

// The standard text colours that tools and the terminal use without a machine are the ones a
// freshly started machine shows: all 16 through palette registers and DAC, brown included.
TEST_F(VgaTest, DefaultTextColoursAreWhatTheMachineShowsAfterStart) {
  const pc::Rgb want[16] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
  };
  for (uint8_t i = 0; i < 16; ++i) machine.Mem().Write8(pc::kColourText + 2 * i + 1, i);
  const pc::Picture p = machine.Snapshot();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(pc::vga::DefaultTextColour(i), want[i]) << "colour " << i;
    EXPECT_EQ(p.At(i, 0).foreground, want[i]) << "colour " << i;
  }
}

TEST_F(VgaTest, InputStatusPollsWaitForRetraceEdgesInsteadOfSpinning) {
  // Busy-wait for the start of a retrace, then its end, as a program does.
  const auto start = clock.Now();
  int reads = 0;
  while (!(machine.In(0x3DA) & 8)) ++reads;
  while (machine.In(0x3DA) & 8) ++reads;
  EXPECT_LE(reads, 3);
  EXPECT_GT(clock.Now(), start);
  EXPECT_LT(clock.Now() - start, pc::vga::FrameTiming::kFrame + 1);
  // A whole frame later the same loop ends on the next retrace.
  const auto before = clock.Now();
  while (!(machine.In(0x3DA) & 8)) {
  }
  EXPECT_NEAR(static_cast<double>(clock.Now() - before), pc::vga::FrameTiming::kFrame, 100000.0);
}

}  // namespace
