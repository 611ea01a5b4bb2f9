/*
 * Runs the palette code against a simulated machine and checks the result in the DAC's own entry
 * table, so port writes are judged by where they land. Fades scale the colours in SavedPalette,
 * which a test fills directly or through CapturePalette. Time is a virtual clock: callbacks
 * scheduled before a fade run while the fade waits and sample a colour at each step. Entries 0 to
 * 63 take part in capturing and fading, while the blackout clears all 256.
 */
#include "screen/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace screen {
namespace {

using pc::vga::DacEntry;

// Members are built in declaration order, so the clock has to stand before the machine, and the
// machine before the palette code that uses it.
class PaletteTest : public testing::Test {
 protected:
  DacEntry Dac(int index) const { return machine.Video().DacUnit().Entries()[size_t(index)]; }
  void SetDac(int index, DacEntry e) { machine.Video().DacUnit().Entries()[size_t(index)] = e; }
  std::array<DacEntry, 256> AllDac() const { return machine.Video().DacUnit().Entries(); }

  pc::VirtualClock clock;
  pc::Machine machine{clock};
  Palette palette{machine};
};

TEST_F(PaletteTest, WriteAndReadOneEntryThroughThePorts) {
  const DacEntry next = Dac(6);
  palette.WriteDacEntry(5, 10, 20, 30);
  EXPECT_EQ(Dac(5), (DacEntry{10, 20, 30}));
  // Three component writes complete entry 5 and move the DAC on to entry 6, which must keep its
  // colour.
  EXPECT_EQ(Dac(6), next);
  SetDac(200, {1, 2, 63});
  uint8_t r = 0, g = 0, b = 0;
  palette.ReadDacEntry(200, r, g, b);
  EXPECT_EQ((DacEntry{r, g, b}), (DacEntry{1, 2, 63}));
  EXPECT_EQ(machine.In(0x3C7), 3);  // the DAC was left in read mode
}

TEST_F(PaletteTest, CapturePaletteTakesEntries0To63) {
  for (int i = 0; i < 64; ++i) SetDac(i, {uint8_t(i), uint8_t(63 - i), uint8_t(i / 2)});
  palette.CapturePalette();
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(palette.SavedPalette[size_t(i)],
              (DacEntry{uint8_t(i), uint8_t(63 - i), uint8_t(i / 2)}));
  }
}

TEST_F(PaletteTest, SetFadeLevelScalesAndTruncates) {
  struct Case {
    uint8_t level;
    DacEntry from, to;
  };
  // Each component becomes value * level / 63, rounded down: 33 at level 32 gives 1056 / 63 = 16,
  // and 1 at level 62 gives 0.
  const Case cases[] = {
      {32, {63, 1, 33}, {32, 0, 16}}, {62, {1, 63, 33}, {0, 62, 32}},
      {63, {63, 1, 33}, {63, 1, 33}}, {0, {63, 63, 63}, {0, 0, 0}},
      {1, {63, 62, 32}, {1, 0, 0}},   {21, {42, 21, 3}, {14, 7, 1}},
  };
  for (const Case& c : cases) {
    palette.SavedPalette.fill(c.from);
    const auto before = AllDac();
    palette.SetFadeLevel(c.level);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(Dac(i), c.to) << "level " << int(c.level);
    for (int i = 64; i < 256; ++i) ASSERT_EQ(Dac(i), before[size_t(i)]);
  }
}

TEST_F(PaletteTest, FadeOutStepsDownToBlackAndLeavesTheUpperEntries) {
  palette.CapturePalette();
  const auto before = AllDac();
  // Entry 7 (light grey, 42 each) as it stood after each level's write.
  std::vector<uint8_t> seen;
  // Each sample falls one nanosecond before a 5 ms wait ends, so the first sees level 63 and the
  // last sees level 0.
  for (int i = 1; i <= 64; ++i) {
    clock.Schedule(clock.Now() + pc::Nanos(i) * 5 * pc::kMillisecond - 1,
                   [&] { seen.push_back(Dac(7).red); });
  }
  const pc::Nanos start = clock.Now();
  palette.FadeOut(5);
  ASSERT_EQ(seen.size(), 64u);
  // At step 21 the level is 42, so red is 42 * 42 / 63 = 28.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(seen[size_t(i)], 42 * (63 - i) / 63) << "step " << i;
  EXPECT_EQ(clock.Now() - start, 64 * 5 * pc::kMillisecond);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Dac(i), (DacEntry{0, 0, 0}));
  for (int i = 64; i < 256; ++i) EXPECT_EQ(Dac(i), before[size_t(i)]);
}

TEST_F(PaletteTest, FadeInAfterBlackoutRestoresOnlyTheSavedEntries) {
  palette.CapturePalette();
  palette.BlackoutPalette();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(Dac(i), (DacEntry{0, 0, 0}));
  std::vector<uint8_t> seen;
  for (int i = 1; i <= 64; ++i) {
    clock.Schedule(clock.Now() + pc::Nanos(i) * 2 * pc::kMillisecond - 1,
                   [&] { seen.push_back(Dac(63).green); });
  }
  palette.FadeIn(2);
  ASSERT_EQ(seen.size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(seen[size_t(i)], 63 * i / 63) << "step " << i;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Dac(i), palette.SavedPalette[size_t(i)]);
  for (int i = 64; i < 256; ++i) EXPECT_EQ(Dac(i), (DacEntry{0, 0, 0}));
}

TEST_F(PaletteTest, BlackoutLeavesTheWriteIndexWhereTheAutoIncrementWrapped) {
  palette.BlackoutPalette();
  EXPECT_EQ(machine.In(0x3C8), 0);  // 256 entries walked: back at entry 0
  // The write has to select entry 9 itself, since the blackout left the index at 0.
  palette.WriteDacEntry(9, 1, 2, 3);
  EXPECT_EQ(Dac(9), (DacEntry{1, 2, 3}));
}

}  // namespace
}  // namespace screen
