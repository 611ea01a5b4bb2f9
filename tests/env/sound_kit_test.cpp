// The sound kit's five operations and their contracts, through an audio output that renders
// only when the test pumps it.

#include "env/sound_kit.h"

#include <gtest/gtest.h>

#include <memory>

#include "assets/music/music_module.h"
#include "tests/support/fake_audio_output.h"

namespace {

bool Silent(const std::vector<uint8_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](uint8_t v) { return v == 128; });
}

class EnvSoundKit : public ::testing::Test {
 protected:
  EnvSoundKit() {
    machine.SetAudio(&output);
    // The module block as start-up makes it: the copy starts at the first paragraph strictly
    // above the block's start.
    const pc::Linear block = machine.ConventionalHeap().Allocate(3508);
    segment = static_cast<uint16_t>(block / 16 + 1);
    machine.Mem().Load(pc::Linear{segment} * 16, assets::MusicModule);
  }

  pc::VirtualClock clock;
  pc::Machine machine{clock};
  test_support::FakeAudioOutput output;
  uint16_t segment = 0;
  std::unique_ptr<env::SoundKit> kit = std::make_unique<env::SoundKit>(machine);
};

TEST_F(EnvSoundKit, DetectsTheCardWhenTheOutputCanOpen) {
  EXPECT_EQ(kit->DetectSoundCard(), 0);
  output.available = false;
  EXPECT_NE(kit->DetectSoundCard(), 0);
  machine.SetAudio(nullptr);
  EXPECT_NE(kit->DetectSoundCard(), 0);
  EXPECT_EQ(output.starts, 0);  // detection opens nothing
}

TEST_F(EnvSoundKit, PlaysOnlyAfterDetection) {
  EXPECT_NE(kit->PlayModule(segment, 18050), 0);
  EXPECT_EQ(output.starts, 0);
  output.available = false;
  kit->DetectSoundCard();
  EXPECT_NE(kit->PlayModule(segment, 18050), 0);
  EXPECT_EQ(output.starts, 0);
}

TEST_F(EnvSoundKit, PlaysTheModuleAtTheRequestedRateWithTheHeaderLevels) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  kit->SetLevels(3, 4);  // overridden by the module's defaults
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  EXPECT_TRUE(kit->Playing());
  EXPECT_EQ(output.starts, 1);
  EXPECT_EQ(output.Rate(), 18050u);
  EXPECT_EQ(kit->GetLevels(), 0x40FF);  // VolumeFactor 255 (64 * 4 - 1), Amplification 64
  EXPECT_FALSE(Silent(output.Pump(18050)));
}

TEST_F(EnvSoundKit, ASecondPlayIsRefusedAndTheMusicGoesOn) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  const auto first = output.Pump(5000);
  EXPECT_EQ(kit->PlayModule(segment, 18050), env::kSoundAlreadyPlaying);
  EXPECT_EQ(output.starts, 1);
  EXPECT_TRUE(kit->Playing());
  // Not restarted: the next samples continue the song rather than repeat its beginning.
  EXPECT_NE(output.Pump(5000), first);
}

TEST_F(EnvSoundKit, AModuleWithoutTheMagicIsRefusedAndNothingStarts) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  machine.Mem().Write8(pc::Linear{segment} * 16 + 3, 0x11);  // "DSM" 11h
  EXPECT_NE(kit->PlayModule(segment, 18050), 0);
  EXPECT_FALSE(kit->Playing());
  EXPECT_EQ(output.starts, 0);
  // Wrong place: the block's start itself (one paragraph too low) is no module either.
  machine.Mem().Write8(pc::Linear{segment} * 16 + 3, 0x10);
  EXPECT_NE(kit->PlayModule(static_cast<uint16_t>(segment - 1), 18050), 0);
  EXPECT_EQ(output.starts, 0);
  EXPECT_EQ(kit->PlayModule(segment, 18050), 0);
}

TEST_F(EnvSoundKit, AModuleRunningPastTheEndOfMemoryIsRefusedAndOneEndingTherePlays) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  // At the highest paragraph where it still fits the module plays; a paragraph higher its last
  // bytes would lie past the end of memory, and the kit gives the player only what memory holds.
  const auto fits = static_cast<uint16_t>((pc::kAddressSpace - assets::kMusicModuleSize) / 16);
  machine.Mem().Fill(pc::Linear{fits} * 16, pc::kAddressSpace - pc::Linear{fits} * 16, 0);
  machine.Mem().Load(pc::Linear{fits} * 16, assets::MusicModule);
  ASSERT_EQ(kit->PlayModule(fits, 18050), 0);
  kit->StopModule();
  const auto over = static_cast<uint16_t>(fits + 1);
  machine.Mem().Load(pc::Linear{over} * 16,
                     assets::MusicModule.first(pc::kAddressSpace - pc::Linear{over} * 16));
  EXPECT_EQ(kit->PlayModule(over, 18050), env::kPlaybackBadModule);
  EXPECT_FALSE(kit->Playing());
  EXPECT_EQ(output.starts, 1);
}

TEST_F(EnvSoundKit, StopWhenStoppedDoesNothing) {
  kit->StopModule();
  EXPECT_EQ(output.stops, 0);
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  kit->StopModule();
  kit->StopModule();
  EXPECT_EQ(output.stops, 1);
  EXPECT_FALSE(kit->Playing());
  EXPECT_TRUE(Silent(output.Pump(1000)));
}

TEST_F(EnvSoundKit, PlayingAgainStartsFromTheBeginningWithTheHeaderLevels) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  const auto opening = output.Pump(20000);
  kit->SetLevels(10, 200);
  kit->StopModule();
  EXPECT_EQ(kit->GetLevels(), 200 << 8 | 10);  // kept while stopped
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  EXPECT_EQ(kit->GetLevels(), 0x40FF);
  EXPECT_EQ(output.Pump(20000), opening);
}

TEST_F(EnvSoundKit, LevelsTakeEffectAtOnceAndUnderTheLock) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  output.Pump(30000);  // into the music
  const int locks = output.locks;
  kit->SetLevels(0, 64);
  EXPECT_GT(output.locks, locks);
  EXPECT_EQ(output.depth, 0);
  EXPECT_TRUE(Silent(output.Pump(4000)));
  kit->SetLevels(255, 64);
  EXPECT_FALSE(Silent(output.Pump(4000)));
  EXPECT_EQ(kit->GetLevels(), 0x40FF);
}

TEST_F(EnvSoundKit, AnOutputThatWillNotStartLeavesNothingPlaying) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  output.startWorks = false;
  EXPECT_EQ(kit->PlayModule(segment, 18050), env::kSoundNoCard);
  EXPECT_FALSE(kit->Playing());
  kit->StopModule();
  EXPECT_EQ(output.stops, 0);
}

TEST_F(EnvSoundKit, DestroyingTheKitStopsTheMusic) {
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  ASSERT_EQ(kit->PlayModule(segment, 18050), 0);
  kit.reset();
  EXPECT_EQ(output.stops, 1);
  EXPECT_FALSE(output.render);
}

TEST_F(EnvSoundKit, WorksInsideDisabledInterrupts) {
  // The program may call the kit between CLI and STI; the lock nests.
  ASSERT_EQ(kit->DetectSoundCard(), 0);
  machine.DisableInterrupts();
  EXPECT_EQ(output.depth, 1);
  kit->SetLevels(100, 100);
  EXPECT_EQ(kit->GetLevels(), 100 << 8 | 100);
  machine.EnableInterrupts();
  EXPECT_EQ(output.depth, 0);
}

}  // namespace
