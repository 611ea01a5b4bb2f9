// The module player: accepting and refusing modules, the mixer's arithmetic and clipping, the
// tick clock, and how the event stream drives the voices. Modules are made by hand so that
// every output sample can be predicted.

#include "env/module_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "tests/env/test_module.h"

namespace {

namespace mf = env::module_format;
using test::Constant;
using test::TestModule;

constexpr uint32_t kRate = 18050;
// 18050 / 70 is 257.86, so a tick is 258 samples long and the real tick rate is 69.96 a second.
// Tests that index samples by tick depend on this exact length.
constexpr uint32_t kTick = 258;  // samples per tick: 18050 / 70, rounded

// What the levels are documented to do: each channel scaled by volume/64 and VolumeFactor/256,
// the mix by max(Amplification, 16)/16, where 16 lets one full-scale channel fill a quarter of
// the 8-bit range; clipped to 0..255 around 128.
double Documented(double sum, int volumeFactor, int amplification) {
  // At amplification 64 one channel can swing across the full range: 100 at factor 255 gives 128 +
  // 100 * 255/256 * 4 / 4 = 227.6. At amplification 16 the same sample gives 152.9.
  const double v = 128 + sum * volumeFactor / 256.0 * std::max(amplification, 16) / 16.0 / 4.0;
  return std::clamp(v, 0.0, 255.0);
}

// One channel, one order of one row, one note on a constant sample.
TestModule OneNote(int8_t value, uint8_t volume = 64) {
  // With a single row in a single order the song loops on every tick, so the note is struck again
  // each time and the level stays constant for as long as a test renders.
  TestModule m;
  m.samples = {Constant(value)};
  m.instruments = {{.sample = 0, .volume = volume}};
  m.patterns = {{1, {mf::kMiddleC}}};
  m.orders = {{{0, 0}}};
  return m;
}

// Holds one player and the module it plays. A test calls Start, may then change the levels in the
// context, and reads the output through Render or MidTicks. Consecutive renders continue the same
// song, and another Start begins it afresh.
class EnvPlayer : public ::testing::Test {
 protected:
  std::vector<uint8_t> bytes;  // the module being played, read in place
  std::unique_ptr<env::PlaybackContext> context = std::make_unique<env::PlaybackContext>();

  uint16_t Start(const std::vector<uint8_t>& module, uint32_t rate = kRate) {
    // The player reads the module in place during later renders, while the TestModule overload
    // passes a temporary that dies with the call. The copy in the fixture keeps those bytes alive,
    // so it has to be made before StartPlayback takes its view of them.
    bytes = module;
    return env::StartPlayback(*context, bytes, rate);
  }
  uint16_t Start(const TestModule& module) { return Start(module.Build()); }

  std::vector<uint8_t> Render(size_t count) {
    std::vector<uint8_t> out(count);
    // The context carries the song position between calls, so Render(123) followed by Render(1)
    // yields sample 123 of the song.
    env::RenderPlayback(*context, out.data(), count);
    return out;
  }
  // The output sample in the middle of tick `tick` (counting from 0), from a fresh render.
  std::vector<uint8_t> MidTicks(int ticks) {
    // Call this straight after Start: ticks are counted from sample 0, so anything rendered
    // earlier would shift the blocks away from the tick boundaries.
    std::vector<uint8_t> levels;
    uint64_t done = 0;
    for (int t = 0; t < ticks; ++t) {
      const uint64_t start = static_cast<uint64_t>(t) * kTick;
      const uint64_t end = start + kTick;
      const auto block = Render(end - done);
      // Since done equals start here, the index is 129 in each block of 258, well away from the
      // boundaries where the level changes.
      levels.push_back(block[(start + end) / 2 - done]);
      done = end;
    }
    return levels;
  }
};

TEST_F(EnvPlayer, RefusesAModuleWithoutTheMagic) {
  auto module = OneNote(100).Build();
  for (size_t i = 0; i < 4; ++i) {
    // A fresh copy for each round leaves exactly one wrong byte, which shows that all four bytes
    // of the magic are compared.
    auto bad = module;
    bad[i] ^= 0x01;
    EXPECT_EQ(Start(bad), env::kPlaybackBadMagic) << "byte " << i;
    EXPECT_FALSE(context->playing);
    // Rendering after a refused start is allowed and gives the midpoint 128, which is silence in
    // unsigned 8-bit output.
    EXPECT_EQ(Render(100), std::vector<uint8_t>(100, 128));
  }
}

TEST_F(EnvPlayer, RefusesDamagedModules) {
  const auto good = OneNote(100).Build();
  // Proves that the undamaged module plays, so each refusal below is due to its one damage. It
  // also leaves the context playing, so the first refusal has to clear that flag.
  ASSERT_EQ(Start(good), env::kPlaybackStarted);
  // Directory entries are little-endian 16-bit numbers in units of 16 bytes: the bytes 08 00 would
  // mean offset 128. The sample's entry comes first and the pattern's second; with one of each,
  // the order list begins at kDirectory + 4.
  const uint16_t sampleAt =
      static_cast<uint16_t>(good[mf::kDirectory] | good[mf::kDirectory + 1] << 8) * 16;
  const uint16_t patternAt =
      static_cast<uint16_t>(good[mf::kDirectory + 2] | good[mf::kDirectory + 3] << 8) * 16;
  struct Damage {
    std::string what;
    std::function<void(std::vector<uint8_t>&)> apply;
  };
  // The damage is chosen to sit just outside what OneNote holds: it has one order, so restart 1 is
  // already past the end, and one pattern, so pattern 1 is missing. Setting the high byte of the
  // pattern's directory entry to 0x10 moves it by 4096 units of 16 bytes, 65536 bytes in all.
  const Damage damages[] = {
      {"length below the header", [](auto& m) { m[mf::kLength] = 0x10, m[mf::kLength + 1] = 0; }},
      {"no channels", [](auto& m) { m[mf::kChannels] = 0; }},
      {"nine channels", [](auto& m) { m[mf::kChannels] = 9; }},
      {"no samples", [](auto& m) { m[mf::kSamples] = 0; }},
      {"no orders", [](auto& m) { m[mf::kOrders] = 0; }},
      {"restart past the end", [](auto& m) { m[mf::kRestart] = 1; }},
      {"no rows", [](auto& m) { m[mf::kRowsPerOrder] = 0; }},
      {"speed 0", [](auto& m) { m[mf::kSpeed] = 0; }},
      {"tick rate 0", [](auto& m) { m[mf::kTickRate] = 0; }},
      {"order names a missing pattern", [](auto& m) { m[mf::kDirectory + 4] = 1; }},
      {"instrument names a missing sample", [](auto& m) { m[mf::kInstruments] = 3; }},
      {"sample past the module", [=](auto& m) { m[sampleAt + mf::kSampleLength] = 0xFF; }},
      {"sample of no bytes", [=](auto& m) { m[sampleAt + mf::kSampleLength] = 0; }},
      {"loop past the sample", [=](auto& m) { m[sampleAt + mf::kSampleLoopLength] = 2; }},
      {"sample rate 0",
       [=](auto& m) {
         // The rate takes two bytes, and both must be cleared to make it zero.
         m[sampleAt + mf::kSampleRateC4] = 0, m[sampleAt + mf::kSampleRateC4 + 1] = 0;
       }},
      {"pattern of no rows", [=](auto& m) { m[patternAt + mf::kPatternRows] = 0; }},
      {"pattern past the module", [=](auto& m) { m[patternAt + mf::kPatternSize] = 0x40; }},
      {"pattern offset past the module", [](auto& m) { m[mf::kDirectory + 3] = 0x10; }},
  };
  for (const Damage& d : damages) {
    auto bad = good;
    d.apply(bad);
    EXPECT_EQ(Start(bad), env::kPlaybackBadModule) << d.what;
    EXPECT_FALSE(context->playing) << d.what;
  }
}

TEST_F(EnvPlayer, RefusesBytesThatStopShortOfTheModuleAndPlaysBytesThatRunOn) {
  const auto module = OneNote(100).Build();
  // The last two cuts leave kDirectory - 1 bytes, one short of the fixed header, and 3 bytes, less
  // than the magic itself. Even that is reported as a bad module rather than bad magic, so the
  // size has to be checked before the magic is read.
  for (size_t missing :
       {size_t{1}, size_t{16}, module.size() - mf::kDirectory + 1, module.size() - 3}) {
    const std::vector<uint8_t> cut(module.begin(),
                                   module.end() - static_cast<std::ptrdiff_t>(missing));
    EXPECT_EQ(Start(cut), env::kPlaybackBadModule) << missing << " bytes missing";
  }
  auto longer = module;
  longer.resize(module.size() + 100, 0xAA);
  ASSERT_EQ(Start(longer), env::kPlaybackStarted);
  // The length is the one the module states in its header, not the size of the buffer, so the 100
  // trailing bytes stay outside the module.
  EXPECT_EQ(context->moduleLength, module.size());
}

TEST_F(EnvPlayer, RefusesRatesItCannotMix) {
  EXPECT_EQ(Start(OneNote(100).Build(), 999), env::kPlaybackBadRate);
  // 65536 is the first rate that no longer fits in 16 bits.
  EXPECT_EQ(Start(OneNote(100).Build(), 65536), env::kPlaybackBadRate);
}

TEST_F(EnvPlayer, LevelsComeFromTheHeader) {
  struct Case {
    uint8_t volume, amplification, factor;
  };
  // The factor is volume * 4 - 1 kept in 8 bits: 64 gives 255, 32 gives 127 and 1 gives 3. Volume
  // 0 wraps from -1 to 255, so it plays at full level. Amplification is taken over unchanged, even
  // when it is 0.
  for (const Case c : {Case{64, 64, 255}, Case{32, 16, 127}, Case{1, 200, 3}, Case{0, 0, 255}}) {
    TestModule m = OneNote(100);
    m.volume = c.volume;
    m.amplification = c.amplification;
    ASSERT_EQ(Start(m), env::kPlaybackStarted);
    EXPECT_EQ(context->VolumeFactor, c.factor) << int{c.volume};
    EXPECT_EQ(context->Amplification, c.amplification);
  }
}

struct Mix {
  std::vector<int8_t> channels;  // one constant sample per channel, each at volume 64
  int volumeFactor, amplification;
};

// E.g. "Samples_100_Minus127_Factor255_Amplification64".
std::string MixName(const Mix& mix) {
  std::string name = "Samples";
  // Widening to int lets -128 be negated without overflow.
  for (int v : mix.channels) name += (v < 0 ? "_Minus" : "_") + std::to_string(v < 0 ? -v : v);
  return name + "_Factor" + std::to_string(mix.volumeFactor) + "_Amplification" +
         std::to_string(mix.amplification);
}
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Mix& mix, std::ostream* os) { *os << MixName(mix); }

class EnvPlayerMix : public EnvPlayer, public ::testing::WithParamInterface<Mix> {};

TEST_P(EnvPlayerMix, OutputFollowsTheLevels) {
  const Mix& mix = GetParam();
  TestModule m;
  m.channels = static_cast<uint8_t>(mix.channels.size());
  std::vector<tools::ModuleOrderEntry> order;
  // Channel i gets its own sample, instrument and pattern, all numbered i, and the single order
  // plays them side by side.
  for (size_t i = 0; i < mix.channels.size(); ++i) {
    m.samples.push_back(Constant(mix.channels[i]));
    m.instruments.push_back({.sample = static_cast<uint8_t>(i)});
    // The instrument number is carried in the opcode byte itself, so the pattern is two bytes:
    // select instrument i, then strike middle C.
    m.patterns.push_back({1, {static_cast<uint8_t>(mf::kOpInstrument + i), mf::kMiddleC}});
    order.push_back({static_cast<uint8_t>(i), 0});
  }
  m.orders = {order};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  // The levels have to be set after Start, which loads them from the module's header and would
  // overwrite them.
  context->VolumeFactor = static_cast<uint8_t>(mix.volumeFactor);
  context->Amplification = static_cast<uint8_t>(mix.amplification);
  double sum = 0;
  for (int8_t v : mix.channels) sum += v;
  // The channels are summed before scaling and clipping. For 127, -127, 50 and 20 the sum is 70,
  // and factor 200 with amplification 100 gives 128 + 70 * 200/256 * 6.25 / 4 = 213.4.
  const double expected = Documented(sum, mix.volumeFactor, mix.amplification);
  // 2000 samples span more than seven ticks, so the level must also hold while the notes are
  // struck again. The tolerance of 1 allows for the mixer's rounding to whole levels.
  for (uint8_t v : Render(2000)) ASSERT_NEAR(v, expected, 1.0);
}

// The last case, four channels at 127 with amplification 16, reaches 254.5: four full channels
// just fit without clipping. Two channels of 100 at amplification 64 would reach 327 and are
// clipped to 255.
INSTANTIATE_TEST_SUITE_P(
    Levels, EnvPlayerMix,
    ::testing::Values(Mix{{100}, 255, 64}, Mix{{100}, 128, 64}, Mix{{100}, 1, 64},
                      Mix{{100}, 0, 255},                        // factor 0: silent
                      Mix{{100}, 255, 16}, Mix{{100}, 255, 15},  // below 16 plays as 16
                      Mix{{100}, 255, 0}, Mix{{-100}, 255, 8}, Mix{{127}, 255, 32},
                      Mix{{100}, 255, 255}, Mix{{-100}, 255, 255},  // clipped at 255 and 0
                      Mix{{-128}, 255, 64}, Mix{{1}, 255, 64}, Mix{{60, 60}, 255, 64},
                      Mix{{100, 100}, 255, 64}, Mix{{127, -127, 50, 20}, 200, 100},
                      Mix{{127, 127, 127, 127}, 255, 16}),
    [](const auto& test) { return MixName(test.param); });

TEST_F(EnvPlayer, AmplificationBelowSixteenSoundsExactlyAsSixteen) {
  const auto module = OneNote(77).Build();
  std::vector<uint8_t> at16;
  for (int amplification : {16, 0, 1, 15}) {
    // Restarting for each value renders the same stretch of the song, so the buffers can be
    // compared byte for byte with the first one, made at 16.
    ASSERT_EQ(Start(module), env::kPlaybackStarted);
    context->Amplification = static_cast<uint8_t>(amplification);
    const auto out = Render(500);
    if (at16.empty()) {
      at16 = out;
    } else {
      EXPECT_EQ(out, at16) << amplification;
    }
  }
}

TEST_F(EnvPlayer, LevelChangesAreHeardFromTheNextSample) {
  ASSERT_EQ(Start(OneNote(100)), env::kPlaybackStarted);
  // 123 lies inside the first tick of 258 samples, so the changes below cannot be waiting for a
  // tick boundary to take effect.
  Render(123);  // mid-tick
  context->VolumeFactor = 0;
  EXPECT_EQ(Render(1)[0], 128);
  context->VolumeFactor = 255;
  context->Amplification = 255;
  // Unclipped, this would be 128 + 100 * 255/256 * 255/16 / 4, about 525.
  EXPECT_EQ(Render(1)[0], 255);
  context->Amplification = 16;
  EXPECT_NEAR(Render(1)[0], Documented(100, 255, 16), 1.0);
}

TEST_F(EnvPlayer, TicksAreWholeSamplesAboutSeventyTimesASecond) {
  // Two orders of one row at speed 1: the level flips at every tick.
  TestModule m;
  m.samples = {Constant(100), Constant(-100)};
  m.instruments = {{.sample = 0}, {.sample = 1}};
  m.patterns = {{1, {mf::kOpHit + 0}}, {1, {mf::kOpHit + 1}}};
  m.orders = {{{0, 0}}, {{1, 0}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto out = Render(kRate);
  std::vector<size_t> flips;
  for (size_t i = 1; i < out.size(); ++i) {
    // Records the index of the first sample on the other side of the midpoint, which is the first
    // sample of the new tick.
    if ((out[i] > 128) != (out[i - 1] > 128)) flips.push_back(i);
  }
  ASSERT_EQ(flips.size(), 69u);  // 69.96 ticks a second
  for (size_t k = 0; k < flips.size(); ++k) EXPECT_EQ(flips[k], (k + 1) * kTick) << k + 1;
  // A tick is counted when it begins. The 70th starts at sample 69 * 258 = 17802 and is still
  // unfinished when the render ends at 18050.
  EXPECT_EQ(context->ticksPlayed, 70u);
}

TEST_F(EnvPlayer, StartsAtTheFirstOrderAndLoopsToTheRestartOrder) {
  TestModule m;
  m.samples = {Constant(100)};
  m.instruments = {{.sample = 0}};
  for (uint8_t volume : {uint8_t{16}, uint8_t{32}, uint8_t{48}}) {
    // The volume opcode takes the next byte as its value and applies to the note in the same row,
    // so the level heard tells which order is playing.
    m.patterns.push_back({1, {mf::kOpVolume, volume, mf::kMiddleC}});
  }
  m.orders = {{{0, 0}}, {{1, 0}}, {{2, 0}}};
  m.restart = 1;
  const auto level = [](int volume) {
    return static_cast<uint8_t>(Documented(100.0 * volume / 64, 255, 64));
  };
  for (int round = 0; round < 2; ++round) {  // started again, it begins at order 0 again
    ASSERT_EQ(Start(m), env::kPlaybackStarted);
    // Seven ticks cover orders 0, 1, 2 and then 1, 2 twice more, so the jump back to the restart
    // order is seen twice.
    const auto levels = MidTicks(7);
    const std::vector<uint8_t> expected = {level(16), level(32), level(48), level(32),
                                           level(48), level(32), level(48)};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1) << i;
  }
}

TEST_F(EnvPlayer, AShortPatternRepeatsWithinItsOrder) {
  TestModule m = OneNote(100);
  m.rowsPerOrder = 6;
  // Two rows in an order of six: the pattern runs three times before the order ends. Volumes 16
  // and 48 turn the sample of 100 into 25 and 75, heard as about 152 and 202.
  m.patterns = {{2, {mf::kOpVolume, 16, mf::kMiddleC, mf::kOpVolume, 48, mf::kMiddleC}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto levels = MidTicks(6);
  const uint8_t low = static_cast<uint8_t>(Documented(25, 255, 64));
  const uint8_t high = static_cast<uint8_t>(Documented(75, 255, 64));
  const std::vector<uint8_t> expected = {low, high, low, high, low, high};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1) << i;
}

TEST_F(EnvPlayer, GapsAndRestsPlaceTheNotes) {
  TestModule m = OneNote(100);
  m.rowsPerOrder = 10;
  // Row 0: a note (gap 1). Row 1: gap 3, a louder note; the next event comes at row 4: a rest of
  // three rows, so the loudest note is read at row 7, and a cut three rows later would be row 10.
  m.patterns = {{10,
                 {mf::kOpVolume, 16, mf::kMiddleC, mf::kOpGap, 3, mf::kOpVolume, 32, mf::kMiddleC,
                  mf::kOpRest + 2, mf::kOpVolume, 48, mf::kMiddleC, mf::kOpCut}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  // The eleventh tick lies past the order's ten rows. Hearing volume 16 there, and not silence,
  // shows that the pattern began again and the cut due at row 10 was never reached. The gap of 3
  // set in row 1 still holds for the note at row 7.
  const auto levels = MidTicks(11);
  auto level = [](int volume) { return Documented(100.0 * volume / 64, 255, 64); };
  const std::vector<double> expected = {level(16), level(32), level(32), level(32),
                                        level(32), level(32), level(32), level(48),
                                        level(48), level(48), level(16)};  // pattern again
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(levels[i], expected[i], 1) << i;
}

TEST_F(EnvPlayer, ACutSilencesTheChannel) {
  TestModule m = OneNote(100);
  m.rowsPerOrder = 3;
  // The cut falls on row 1 and nothing follows, so row 2 checks that the channel stays silent.
  m.patterns = {{3, {mf::kMiddleC, mf::kOpCut}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto levels = MidTicks(3);
  EXPECT_GT(levels[0], 200);
  EXPECT_EQ(levels[1], 128);
  EXPECT_EQ(levels[2], 128);
}

TEST_F(EnvPlayer, AHitUsesItsOwnInstrumentAndLeavesTheChannelsAlone) {
  TestModule m;
  m.samples = {Constant(100), Constant(-100)};
  m.instruments = {{.sample = 0, .volume = 64}, {.sample = 1, .volume = 32}};
  m.rowsPerOrder = 4;
  // The four rows are a note on instrument 0, a hit on instrument 1, a plain note, and a hit with
  // its own volume. The hit takes over the channel's voice, or row 1 would mix 100 with -50, but
  // it does not change the instrument that the next note uses.
  m.patterns = {{4,
                 {mf::kOpInstrument + 0, mf::kMiddleC, mf::kOpHit + 1, mf::kMiddleC, mf::kOpVolume,
                  16, mf::kOpHit + 1}}};
  m.orders = {{{0, 0}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto levels = MidTicks(4);
  EXPECT_NEAR(levels[0], Documented(100, 255, 64), 1);
  EXPECT_NEAR(levels[1], Documented(-50, 255, 64), 1);  // instrument 1 at its volume 32
  EXPECT_NEAR(levels[2], Documented(100, 255, 64), 1);  // the note is on instrument 0 again
  // The row's volume replaces the instrument's 32: -100 * 16/64 is -25.
  EXPECT_NEAR(levels[3], Documented(-25, 255, 64), 1);  // a volume on the hit's row
}

TEST_F(EnvPlayer, EnvelopeDecaysFromTheSecondTickToItsSustain) {
  TestModule m = OneNote(100);
  m.instruments[0].decay = 64;  // 4 volume steps per tick
  m.instruments[0].sustain = 40;
  // As many rows as ticks rendered, so the note is not struck again and the envelope runs
  // undisturbed.
  m.rowsPerOrder = 12;
  m.patterns = {{12, {mf::kMiddleC}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto levels = MidTicks(12);
  for (int t = 0; t < 12; ++t) {
    // Envelope rates count sixteenths of a volume step per tick, so 64 means 4. The first tick
    // sounds at the full 64, and the sustain level of 40 is reached at tick 6 and held.
    const int volume = std::max(64 - 4 * t, 40);
    EXPECT_NEAR(levels[static_cast<size_t>(t)], Documented(100.0 * volume / 64, 255, 64), 1)
        << "tick " << t;
  }
}

TEST_F(EnvPlayer, AttackRisesToTheNoteVolume) {
  TestModule m = OneNote(100);
  m.instruments[0].attack = 128;  // 8 volume steps per tick
  m.rowsPerOrder = 10;
  m.patterns = {{10, {mf::kMiddleC}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto levels = MidTicks(10);
  for (int t = 0; t < 10; ++t) {
    // Unlike the decay, the attack already moves on the first tick: tick 0 sounds at 8, and the
    // full 64 is reached at tick 7.
    const int volume = std::min(8 * (t + 1), 64);
    EXPECT_NEAR(levels[static_cast<size_t>(t)], Documented(100.0 * volume / 64, 255, 64), 1)
        << "tick " << t;
  }
}

// A two-value looped sample is a square wave; its rising edges count its frequency.
int CountCycles(const std::vector<uint8_t>& out) {
  int cycles = 0;
  // Adds 1 when a sample below the midpoint is followed directly by one above it; a rise that
  // paused on exactly 128 would not be counted.
  for (size_t i = 1; i < out.size(); ++i) cycles += out[i - 1] < 128 && out[i] > 128;
  return cycles;
}

TEST_F(EnvPlayer, NotesSoundAtTheirPitch) {
  struct Case {
    uint8_t note;
    int8_t transpose;
    double hertz;
  };
  // Notes count semitones and 57 is A at 440 Hz. The order's transpose is added to the note: 57 +
  // 12 sounds as 69, and 60 - 3 sounds as 57.
  const Case cases[] = {{57, 0, 440.0},  {45, 0, 220.0},  {69, 0, 880.0},
                        {48, 0, 261.63}, {57, 12, 880.0}, {60, -3, 440.0}};
  for (const Case c : cases) {
    TestModule m;
    m.samples = {{{100, -100}, 0, 2, 523}};  // two samples a cycle: middle C at 523 Hz
    m.instruments = {{.sample = 0}};
    // 255 rows last longer than the 70 ticks rendered, so the note is not struck again, which
    // would disturb the wave's phase and the count.
    m.rowsPerOrder = 255;
    m.patterns = {{255, {c.note}}};
    m.orders = {{{0, c.transpose}}};
    ASSERT_EQ(Start(m), env::kPlaybackStarted);
    // One second is rendered, so the cycles counted are the frequency in hertz. An exact middle C
    // would need a sample rate of 523.25; the whole number 523 makes every pitch slightly flat,
    // 439.8 instead of 440.
    EXPECT_NEAR(CountCycles(Render(kRate)), c.hertz * 523 / 523.25, 1.5) << int{c.note};
  }
}

TEST_F(EnvPlayer, PitchStepIsExactAtOctaves) {
  // The step is 16.16 fixed point, sample positions per output sample, and the pitch is given in
  // sixteenths of a semitone. A sample recorded at the output rate therefore advances by exactly
  // 1.0 at middle C.
  EXPECT_EQ(env::PitchStep(18050, mf::kMiddleC * 16, 18050), 1u << 16);
  EXPECT_EQ(env::PitchStep(18050, (mf::kMiddleC + 12) * 16, 18050), 2u << 16);
  EXPECT_EQ(env::PitchStep(18050, (mf::kMiddleC - 12) * 16, 18050), 1u << 15);
  // A fifth is 2^(7/12).
  EXPECT_NEAR(env::PitchStep(10000, (mf::kMiddleC + 7) * 16, 20000) / 65536.0,
              0.5 * std::pow(2.0, 7.0 / 12), 1e-4);
}

TEST_F(EnvPlayer, AOneShotSampleEndsAndFallsSilent) {
  TestModule m;
  // A loop length of 0 means no loop. The sample rate equals the output rate, so at middle C the
  // 1000 values fill outputs 0 to 999 and silence begins at exactly 1000.
  m.samples = {{std::vector<int8_t>(1000, 100), 0, 0, 18050}};  // plays once, at one per sample
  m.instruments = {{.sample = 0}};
  // 100 rows last 25800 samples, so the note cannot be struck again within the 2000 rendered.
  m.rowsPerOrder = 100;
  m.patterns = {{100, {mf::kMiddleC}}};
  m.orders = {{{0, 0}}};
  ASSERT_EQ(Start(m), env::kPlaybackStarted);
  const auto out = Render(2000);
  EXPECT_GT(out[999], 200);
  EXPECT_EQ(out[1000], 128);
  EXPECT_EQ(out[1999], 128);
}

TEST_F(EnvPlayer, StopSilences) {
  ASSERT_EQ(Start(OneNote(100)), env::kPlaybackStarted);
  EXPECT_GT(Render(10)[5], 128);
  env::StopPlayback(*context);
  EXPECT_FALSE(context->playing);
  // A stopped context can still be rendered and fills the buffer with the midpoint.
  EXPECT_EQ(Render(100), std::vector<uint8_t>(100, 128));
}

}  // namespace
