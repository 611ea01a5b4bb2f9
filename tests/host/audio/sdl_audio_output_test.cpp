// The SDL audio output on SDL's file-writing driver: it becomes the machine's sound card, the
// render function runs in the callback until Stop, and the speaker is heard in the same stream;
// on a fake device driven by the test, the lock holds the callback off.

#include "host/audio/sdl_audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The clock is declared before the machine that is built on it. Each test makes its output as a
// local, so it is destroyed before both.
class SdlAudio : public ::testing::Test {
 protected:
  // Each test records to a file named after itself, and an old one is removed so that its bytes
  // cannot satisfy a count. The variables are set before a test constructs its output, and
  // overwritten each time, which also undoes a test that chose a driver that does not exist.
  void SetUp() override {
    file = std::filesystem::path(::testing::TempDir()) /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  std::vector<uint8_t> Recorded() const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Polls up to 400 times at 5 ms, about two seconds, so a slow machine gets time while a quick
  // one moves on at once. The condition is evaluated once more at the end and must bear repeated
  // calls.
  template <typename Done>
  static bool WaitFor(Done done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
  }

  std::filesystem::path file;
  pc::VirtualClock clock;
  pc::Machine machine{clock};
};

// The inner block ends the output's life while the machine lives on, showing that the destructor
// takes its pointer out of the machine.
TEST_F(SdlAudio, BecomesTheMachinesSoundCardAndLeavesWithIt) {
  {
    host::audio::SdlAudioOutput audio(machine);
    ASSERT_TRUE(audio.Available()) << audio.Error();
    EXPECT_EQ(machine.Audio(), &audio);
    EXPECT_EQ(audio.Rate(), 18050u);
  }
  EXPECT_EQ(machine.Audio(), nullptr);
}

// The driver name replaces the one from SetUp before the output is constructed. Start must then
// refuse instead of failing later.
TEST_F(SdlAudio, WithoutADeviceTheMachineHasNoSoundCard) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  host::audio::SdlAudioOutput audio(machine);
  EXPECT_FALSE(audio.Available());
  EXPECT_FALSE(audio.Error().empty());
  EXPECT_EQ(machine.Audio(), nullptr);
  EXPECT_FALSE(audio.Start(18050, [](uint8_t*, size_t) {}));
  audio.Stop();  // harmless
}

TEST_F(SdlAudio, RendersInTheCallbackUntilStopped) {
  host::audio::SdlAudioOutput audio(machine);
  ASSERT_TRUE(audio.Available()) << audio.Error();
  std::atomic<int> calls = 0;
  ASSERT_TRUE(audio.Start(18050, [&](uint8_t* samples, size_t count) {
    std::fill(samples, samples + count, 0x90);
    ++calls;
  }));
  ASSERT_TRUE(WaitFor([&] { return calls > 3; }));
  audio.Stop();
  const int stoppedAt = calls;
  const auto recorded = Recorded();
  EXPECT_GT(std::count(recorded.begin(), recorded.end(), 0x90), 3 * 512);
  // Another source plays for several callbacks: the audio thread ran on, and never the first.
  std::atomic<int> laterCalls = 0;
  ASSERT_TRUE(audio.Start(18050, [&](uint8_t* samples, size_t count) {
    std::fill(samples, samples + count, 0x70);
    ++laterCalls;
  }));
  ASSERT_TRUE(WaitFor([&] { return laterCalls > 3; }));
  audio.Stop();
  EXPECT_EQ(calls, stoppedAt);
}

// A device the test drives: a block is delivered when the test asks, unless the lock holds the
// callback off, as SDL's device does; its lock depth shows whether the output's locks balance.
struct FakeDeviceState {
  int lockDepth = 0;
  bool open = false, playing = false;
  host::audio::AudioDevice::Callback callback = nullptr;
  void* user = nullptr;

  // One block from the device: false when none plays or the lock holds the callback off.
  bool Deliver() {
    if (!open || !playing || lockDepth > 0) return false;
    uint8_t block[64];
    callback(user, block, sizeof block);
    return true;
  }
};

class FakeDevice final : public host::audio::AudioDevice {
 public:
  explicit FakeDevice(FakeDeviceState& state) : s_(state) {}
  bool StartSubsystem(std::string&) override { return true; }
  void StopSubsystem() override {}
  uint32_t Open(uint32_t, uint16_t, Callback callback, void* user, std::string&) override {
    s_.open = true;
    s_.callback = callback;
    s_.user = user;
    return 1;
  }
  void Close(uint32_t) override { s_.open = s_.playing = false; }
  void Play(uint32_t) override { s_.playing = true; }
  void Lock(uint32_t) override { ++s_.lockDepth; }
  void Unlock(uint32_t) override { --s_.lockDepth; }

 private:
  FakeDeviceState& s_;
};

TEST(SdlAudioLock, HoldsTheCallbackOffUntilTheLastUnlock) {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  FakeDeviceState device;
  host::audio::SdlAudioOutput audio(machine, {}, std::make_unique<FakeDevice>(device));
  ASSERT_EQ(machine.Audio(), &audio);
  int calls = 0;
  ASSERT_TRUE(audio.Start(18050, [&](uint8_t*, size_t) { ++calls; }));
  ASSERT_TRUE(device.Deliver());
  EXPECT_EQ(calls, 1);
  machine.DisableInterrupts();  // the machine's CLI takes the output's lock
  audio.Lock();                 // and it nests
  EXPECT_FALSE(device.Deliver());
  audio.Unlock();
  EXPECT_FALSE(device.Deliver()) << "one lock is still held";
  machine.EnableInterrupts();
  EXPECT_EQ(device.lockDepth, 0);
  EXPECT_TRUE(device.Deliver());
  EXPECT_EQ(calls, 2);
  audio.Unlock();  // one too many: ignored
  EXPECT_EQ(device.lockDepth, 0);
}

TEST(SdlAudioLock, ALockTakenWhileTheDeviceWasClosedIsNotUndoneOnIt) {
  pc::VirtualClock clock;
  pc::Machine machine{clock};
  FakeDeviceState device;
  host::audio::SdlAudioOutput audio(machine, {}, std::make_unique<FakeDevice>(device));
  ASSERT_FALSE(device.open) << "closed after the probe";
  audio.Lock();
  EXPECT_FALSE(audio.Start(18050, [](uint8_t*, size_t) {})) << "not while the lock is held";
  audio.SpeakerChanging(1000);  // the speaker opens the device
  ASSERT_TRUE(device.open);
  audio.Lock();
  EXPECT_EQ(device.lockDepth, 1);
  audio.Unlock();
  audio.Unlock();
  EXPECT_EQ(device.lockDepth, 0) << "only the lock taken on the device is undone";
  EXPECT_TRUE(device.Deliver());
}

TEST_F(SdlAudio, TheSpeakerSoundsInTheSameStream) {
  host::audio::SdlAudioOutput audio(machine);
  ASSERT_TRUE(audio.Available()) << audio.Error();
  // No Start comes before this: the tone alone has to get the stream going.
  machine.SpeakerUnit().Tone(clock.Now(), 1000);
  const int high = 128 + host::audio::SpeakerTone::kLevel;
  // Reads the whole file again on each poll, since the recording grows while the tone sounds.
  // Samples at the tone's upper level are counted, which silence at 128 does not produce.
  EXPECT_TRUE(WaitFor([&] {
    const auto r = Recorded();
    return std::count(r.begin(), r.end(), high) > 1000;
  }));
}

// With nothing to play SDL's audio subsystem is shut, so that no thread of it (ALSA's hot-plug
// thread wakes ten times a second) runs while the program waits.
TEST_F(SdlAudio, TheAudioSubsystemRunsOnlyWhileSomethingPlays) {
  // Constructing the output probes for a device, and the first check shows that the probe closes
  // the subsystem again. SDL_WasInit returns the requested flags that are initialised, so 0 means
  // shut.
  host::audio::SdlAudioOutput audio(machine);
  ASSERT_TRUE(audio.Available()) << audio.Error();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "open after the probe";
  ASSERT_TRUE(audio.Start(
      18050, [](uint8_t* samples, size_t count) { std::fill(samples, samples + count, 128); }));
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  audio.Stop();
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "open after the music stopped";
}

// The failing path has its own cleanup to prove: SDL must be shut here even though no device was
// opened.
TEST_F(SdlAudio, AFailedProbeLeavesTheSubsystemShut) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  host::audio::SdlAudioOutput audio(machine);
  EXPECT_FALSE(audio.Available());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudio, AnotherRateReopensTheDevice) {
  host::audio::SdlAudioOutput audio(machine);
  ASSERT_TRUE(audio.Available()) << audio.Error();
  // 22050 differs from the 18050 that the output reports before any Start, so Rate shows that the
  // requested rate took effect. The machine must still hold the same output afterwards.
  ASSERT_TRUE(audio.Start(
      22050, [](uint8_t* samples, size_t count) { std::fill(samples, samples + count, 128); }));
  EXPECT_EQ(audio.Rate(), 22050u);
  EXPECT_EQ(machine.Audio(), &audio);
}

}  // namespace
