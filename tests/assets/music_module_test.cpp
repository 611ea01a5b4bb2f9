// The stored music: its size and header, and what the player makes of it over a few minutes.

#include "assets/music/music_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "env/module_format.h"
#include "env/module_player.h"

namespace {

constexpr uint32_t kRate = 18050;

// The song's composed timing, as the module tool counted it from the tune source.
struct Timing {
  uint64_t tickRate = 0, introTicks = 0, loopTicks = 0, loopOrders = 0;
  // A tick is a whole number of samples, the rate over the tick rate rounded.
  uint64_t Sample(uint64_t ticks) const { return ticks * ((kRate + tickRate / 2) / tickRate); }
};

Timing ReadTiming() {
  std::ifstream in(QUORVELIN_MUSIC_TIMING);
  std::map<std::string, uint64_t> values;
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value) values[key] = value;
  // A key that is missing, or a file that doesn't open, gives 0 here rather than an error; the
  // check for 70 ticks a second in the loop test catches that.
  return {values["tick_rate"], values["intro_ticks"], values["loop_ticks"], values["loop_orders"]};
}

double Rms(const uint8_t* samples, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += (samples[i] - 128.0) * (samples[i] - 128.0);
  return std::sqrt(sum / static_cast<double>(count));
}

double RmsDifference(const uint8_t* a, const uint8_t* b, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(count));
}

double ClippedFraction(const std::vector<uint8_t>& samples) {
  const auto clipped =
      std::count_if(samples.begin(), samples.end(), [](uint8_t v) { return v == 0 || v == 255; });
  return static_cast<double>(clipped) / static_cast<double>(samples.size());
}

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(env::StartPlayback(*context, module, kRate), env::kPlaybackStarted);
  }
  std::vector<uint8_t> Render(size_t count) {
    std::vector<uint8_t> out(count);
    env::RenderPlayback(*context, out.data(), count);
    return out;
  }

  // A copy of the stored module, played in place (one test overwrites it while it plays).
  std::vector<uint8_t> module{assets::MusicModule.begin(), assets::MusicModule.end()};
  std::unique_ptr<env::PlaybackContext> context = std::make_unique<env::PlaybackContext>();
};

TEST_F(Music, IsTheStoredSizeWithItsMagicAndDefaultLevels) {
  // Has to stop the test on a wrong size, since the header bytes are read by index below.
  ASSERT_EQ(assets::MusicModule.size(), assets::kMusicModuleSize);
  EXPECT_EQ(assets::MusicModule.size(), 3492u);
  EXPECT_TRUE(std::equal(env::module_format::kMagic.begin(), env::module_format::kMagic.end(),
                         assets::MusicModule.begin()));
  EXPECT_EQ(assets::MusicModule[0x2B], 64);
  EXPECT_EQ(assets::MusicModule[0x2C], 64);
  EXPECT_EQ(context->VolumeFactor, 255);
  EXPECT_EQ(context->Amplification, 64);
}

TEST_F(Music, RepeatsOnlyAfterItsComposedLoopOfOverAMinute) {
  const Timing t = ReadTiming();
  ASSERT_EQ(t.tickRate, 70u);
  ASSERT_GT(t.loopOrders, 1u);
  EXPECT_GE(t.loopTicks, 60u * t.tickRate);
  const uint64_t loopStart = t.Sample(t.introTicks);
  const uint64_t secondPass = t.Sample(t.introTicks + t.loopTicks);
  // The length of one order in samples, taken as the loop divided evenly among its orders.
  const uint64_t order = t.Sample(t.loopTicks / t.loopOrders);
  // Windows of 8 seconds begin 13 seconds apart, so samples of the loop are compared rather than
  // all of it.
  const size_t window = 8 * kRate;
  // The furthest read is a window placed one loop and one order after a start that lies more than
  // an order before secondPass, so this length covers it.
  const auto out = Render(secondPass + (secondPass - loopStart) + order + window);
  // From two seconds into the loop: the same music one loop later...
  for (uint64_t from = loopStart + 2 * kRate; from < secondPass - order; from += 13 * kRate) {
    const double signal = Rms(&out[from], window);
    // The limits below are shares of this level and would mean little in a near-silent window.
    ASSERT_GT(signal, 5.0) << "at " << from;
    EXPECT_LT(RmsDifference(&out[from], &out[from + (secondPass - loopStart)], window),
              0.01 * signal)
        << "at " << from;
    // ...but not one order earlier or later: the loop is no shorter or longer than composed.
    EXPECT_GT(RmsDifference(&out[from], &out[from + (secondPass - loopStart) - order], window),
              0.3 * signal)
        << "at " << from;
    // Without the shifted comparisons, music that repeated every order would pass too, because a
    // whole loop is also a multiple of that shorter period.
    EXPECT_GT(RmsDifference(&out[from], &out[from + (secondPass - loopStart) + order], window),
              0.3 * signal)
        << "at " << from;
  }
}

TEST_F(Music, SoundsThroughoutAndClipsOnlyNowAndThen) {
  const Timing t = ReadTiming();
  const auto out = Render(t.Sample(t.introTicks + t.loopTicks));
  EXPECT_LT(ClippedFraction(out), 0.02);
  // No half second without music.
  for (size_t from = 0; from + kRate / 2 <= out.size(); from += kRate / 2) {
    EXPECT_GT(Rms(&out[from], kRate / 2), 3.0)
        << "at " << static_cast<double>(from) / kRate << " s";
  }
}

TEST_F(Music, VolumeFactorScalesEveryChannel) {
  context->VolumeFactor = 0;
  const auto silent = Render(20 * kRate);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](uint8_t v) { return v == 128; }));

  // Half the factor, half the amplitude (measured at a low gain so nothing clips).
  std::vector<double> levels;
  for (uint8_t factor : {uint8_t{255}, uint8_t{128}}) {
    ASSERT_EQ(env::StartPlayback(*context, module, kRate), env::kPlaybackStarted);
    context->VolumeFactor = factor;
    context->Amplification = 16;
    const auto out = Render(30 * kRate);
    levels.push_back(Rms(out.data(), out.size()));
  }
  EXPECT_GT(levels[0], 8.0);
  EXPECT_NEAR(levels[1] / levels[0], 128.0 / 255, 0.03);
}

TEST_F(Music, AmplificationRaisesTheMixUntilItClips) {
  std::map<int, std::vector<uint8_t>> out;
  for (int amplification : {0, 16, 64, 255}) {
    ASSERT_EQ(env::StartPlayback(*context, module, kRate), env::kPlaybackStarted);
    context->Amplification = static_cast<uint8_t>(amplification);
    out[amplification] = Render(30 * kRate);
  }
  EXPECT_EQ(out[0], out[16]);
  EXPECT_NEAR(Rms(out[64].data(), out[64].size()) / Rms(out[16].data(), out[16].size()), 4.0, 0.3);
  EXPECT_EQ(ClippedFraction(out[16]), 0.0);
  EXPECT_GT(ClippedFraction(out[255]), 0.2);
  EXPECT_GT(ClippedFraction(out[255]), 10 * ClippedFraction(out[64]));
}

TEST_F(Music, BlockSizeDoesNotChangeTheSamples) {
  const auto whole = Render(10 * kRate);
  for (size_t block : {1u, 7u, 257u, 300u, 4096u}) {
    ASSERT_EQ(env::StartPlayback(*context, module, kRate), env::kPlaybackStarted);
    std::vector<uint8_t> pieces;
    while (pieces.size() < whole.size()) {
      const auto part = Render(std::min(block, whole.size() - pieces.size()));
      pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(pieces, whole) << "blocks of " << block;
  }
}

TEST_F(Music, OverwritingTheModuleWhilePlayingKeepsThePlayerInItsRangesAndLeavesNoTrace) {
  // The player reads the module in place; whatever the bytes become, the song position and the
  // timing stay inside their ranges, and once the module is back a new start plays it exactly as
  // the first did.
  const auto opening = Render(3 * kRate);
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    for (size_t i = 0; i < assets::kMusicModuleSize; ++i) {
      module[i] = static_cast<uint8_t>(random());
    }
    Render(kRate / 2);
    const env::PlaybackContext& c = *context;
    ASSERT_TRUE(c.channelCount >= 1 && c.channelCount <= env::module_format::kMaxChannels)
        << "round " << round;
    EXPECT_LT(c.order, c.orderCount) << "round " << round;
    EXPECT_LT(c.row, c.rowsPerOrder) << "round " << round;
    EXPECT_LT(c.tick, c.speed) << "round " << round;
    EXPECT_LE(c.tickSamplesLeft, c.tickLength) << "round " << round;
  }
  std::copy(assets::MusicModule.begin(), assets::MusicModule.end(), module.begin());
  ASSERT_EQ(env::StartPlayback(*context, module, kRate), env::kPlaybackStarted);
  EXPECT_EQ(Render(3 * kRate), opening);
}

}  // namespace
