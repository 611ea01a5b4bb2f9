// The PC speaker's square wave in the audio output: placed by its changes' times, so short
// clicks keep their length whatever the block size.

#include "host/audio/speaker_tone.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::audio::SpeakerTone;

constexpr uint32_t kRate = 18050;
constexpr uint32_t kLead = 512;
constexpr pc::Nanos kMs = pc::kMillisecond;

class SpeakerToneTest : public ::testing::Test {
 protected:
  SpeakerTone tone{kRate, kLead};
  std::vector<uint8_t> output;  // everything mixed so far, over silence

  void Mix(std::vector<pc::SpeakerChange> changes, size_t count, uint8_t base = 128) {
    std::vector<uint8_t> block(count, base);
    tone.Mix(changes, block.data(), count);
    output.insert(output.end(), block.begin(), block.end());
  }
  size_t Sounding(size_t from = 0) const {
    size_t n = 0;
    for (size_t i = from; i < output.size(); ++i) n += output[i] != 128;
    return n;
  }
  size_t FirstSound(size_t from = 0) const {
    for (size_t i = from; i < output.size(); ++i) {
      if (output[i] != 128) return i;
    }
    return output.size();
  }
};

TEST_F(SpeakerToneTest, QuietSpeakerLeavesTheSamplesAlone) {
  std::vector<uint8_t> block(1000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  const auto before = block;
  tone.Mix({}, block.data(), block.size());
  EXPECT_EQ(block, before);
}

TEST_F(SpeakerToneTest, AToneIsASquareWaveAtItsFrequency) {
  Mix({{0, 1000}}, kRate + kLead);
  EXPECT_EQ(FirstSound(), kLead);  // a burst starts one block ahead
  int cycles = 0;
  for (size_t i = kLead + 1; i < output.size(); ++i) {
    ASSERT_TRUE(output[i] == 128 + SpeakerTone::kLevel || output[i] == 128 - SpeakerTone::kLevel);
    cycles += output[i - 1] < 128 && output[i] > 128;
  }
  EXPECT_NEAR(cycles, 1000, 1);
}

TEST_F(SpeakerToneTest, AFiveMillisecondClickLastsFiveMilliseconds) {
  Mix({{1000 * kMs, 1000}, {1005 * kMs, 0}}, 2000);
  EXPECT_EQ(Sounding(), 90u);  // 5 ms at 18050 Hz
}

TEST_F(SpeakerToneTest, AClickWhoseEndComesWithTheNextBlockKeepsItsLength) {
  Mix({{1000 * kMs, 1000}}, kLead);
  Mix({{1005 * kMs, 0}}, 2 * kLead);
  EXPECT_EQ(Sounding(), 90u);
}

TEST_F(SpeakerToneTest, ChangesKeepTheirSpacing) {
  // A beep of 100 ms, a 50 ms pause, another beep of 100 ms, all announced at once.
  Mix({{0, 800}, {100 * kMs, 0}, {150 * kMs, 800}, {250 * kMs, 0}}, kRate);
  const size_t first = FirstSound();
  const size_t second = FirstSound(first + 1805 + 10);
  EXPECT_NEAR(static_cast<double>(second - first), 150.0 * kRate / 1000, 12);
  EXPECT_NEAR(static_cast<double>(Sounding()), 200.0 * kRate / 1000, 2);
}

TEST_F(SpeakerToneTest, AfterAQuietSpellTheNextBeepStartsSoon) {
  Mix({{0, 1000}, {5 * kMs, 0}}, kRate);
  // The machine's clock has run far ahead of the output (it was busy, or waited): the next beep
  // is placed from now, not a minute from now.
  Mix({{60'000 * kMs, 1000}, {60'005 * kMs, 0}}, kRate);
  EXPECT_EQ(FirstSound(kRate), kRate + kLead);
  EXPECT_EQ(Sounding(kRate), 90u);
}

TEST_F(SpeakerToneTest, ClipsAtTheEndsOfTheRange) {
  Mix({{0, 100}}, kLead + 200, 250);
  bool sawHigh = false, sawLow = false;
  for (size_t i = kLead; i < output.size(); ++i) {
    EXPECT_TRUE(output[i] == 255 || output[i] == 250 - SpeakerTone::kLevel);
    sawHigh = sawHigh || output[i] == 255;
    sawLow = sawLow || output[i] == 210;
  }
  EXPECT_TRUE(sawHigh && sawLow);
}

TEST_F(SpeakerToneTest, FrequenciesAboveHalfTheRateAreHeldThere) {
  Mix({{0, 1'000'000}}, kLead + 100);
  EXPECT_EQ(tone.Frequency(), kRate / 2);
}

}  // namespace
