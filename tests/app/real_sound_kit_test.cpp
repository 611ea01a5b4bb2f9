// The whole program through its real entry, with the real sound kit on a recording audio output:
// the embedded module is started at 18050 Hz from its aligned copy, its levels reach the panel,
// and every way out stops the output.

#include <algorithm>

#include "app/quorvelin.h"
#include "harness.h"
#include "pc/directory_volume.h"
#include "tests/support/fake_audio_output.h"
#include "tests/support/temp_directory.h"

namespace app_test {
namespace {

struct KitRun {
  test_support::FakeAudioOutput audio;
  Outcome out;

  explicit KitRun(const Script& script, app::Settings settings = {}) {
    // A first block at once, while the module is in place.
    audio.startBlock = 8192;
    host::headless::HeadlessOptions options;
    options.script = script.Items();
    options.dumpAtExit = true;
    pc::MachineOptions machineOptions;
    machineOptions.hooks.console.writeObservers.push_back(
        [this](std::string_view text) { out.console += text; });
    auto result = host::headless::RunHeadless(
        options,
        [&](pc::Machine& machine) {
          machine.SetAudio(&audio);
          const app::RunResult run = app::RunQuorvelin(machine, settings);
          out.report = run.report;
          return run.exitCode;
        },
        machineOptions);
    out.exitCode = result.exitCode;
    out.scriptExhausted = result.scriptExhausted;
    for (const auto& dump : result.dumps) out.screens.push_back(ParseDump(dump));
    out.final = out.screens.back();
    out.screens.pop_back();
  }
};

TEST(RealSoundKit, PlaysTheEmbeddedModuleAndShowsItsLevelsInThePanel) {
  KitRun run(Script("<Enter>1<Ctrl-S><Pause 3000><Dump><Esc><Esc><Esc>"));
  EXPECT_EQ(run.out.exitCode, 0);
  EXPECT_NE(run.out.console.find("Sound Blaster Found, Do You Wish To Use It? <Y/n> \r"),
            std::string::npos);
  EXPECT_EQ(run.audio.rates, std::vector<uint32_t>{18050});
  const auto [low, high] = std::minmax_element(run.audio.samples.begin(), run.audio.samples.end());
  EXPECT_LT(*low + 20, *high) << "music, not silence";
  ASSERT_EQ(run.out.screens.size(), 1u);
  // The module's header levels: volume factor 64 * 4 - 1, amplification 64.
  EXPECT_EQ(run.out.screens[0].Text(22, 68, 70), "255");
  EXPECT_EQ(run.out.screens[0].Text(23, 68, 70), ".64");
  EXPECT_EQ(run.out.screens[0].Text(21, 75, 77), ".On");
  EXPECT_FALSE(run.audio.Playing());
  EXPECT_EQ(run.audio.stops, 1);
}

TEST(RealSoundKit, TheMusicStopsWhenTheRunIsEndedFromOutside) {
  KitRun run(Script("y"));  // the script ends in the menu: the front end ends the run
  EXPECT_TRUE(run.out.scriptExhausted);
  EXPECT_EQ(run.out.exitCode, 0);
  EXPECT_EQ(run.audio.rates.size(), 1u);
  EXPECT_FALSE(run.audio.Playing());
}

TEST(RealSoundKit, TheMusicStopsBeforeAWriteErrorIsReported) {
  app::Settings settings;
  settings.SoundAnswer = 'Y';
  host::headless::HeadlessOptions options;
  options.script = Script("1<F10>ab<Enter>x").Items();
  test_support::FakeAudioOutput audio;
  std::string report;
  const test_support::TempDirectory dir("kit");
  pc::MachineOptions machineOptions;
  machineOptions.volume = std::make_shared<pc::DirectoryVolume>(dir.Path());
  machineOptions.hooks.dos.fault = [](pc::DosOperation op, std::string_view) -> uint16_t {
    return op == pc::DosOperation::Write ? 101 : 0;
  };
  auto result = host::headless::RunHeadless(
      options,
      [&](pc::Machine& machine) {
        machine.SetAudio(&audio);
        const app::RunResult run = app::RunQuorvelin(machine, settings);
        report = run.report;
        return run.exitCode;
      },
      machineOptions);
  EXPECT_EQ(result.exitCode, 101);
  EXPECT_NE(report.find("Runtime error 101 writing AB-REV.APP: Disk write error"),
            std::string::npos)
      << report;
  EXPECT_FALSE(audio.Playing());
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace app_test
