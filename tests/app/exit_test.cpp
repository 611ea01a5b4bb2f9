// The exit screen: the picture, the coloured credits line, and the system as it is left.

#include <functional>

#include "harness.h"

namespace app_test {
namespace {

TEST(CreditsLine, HasSeventyTwoCharactersWithSpacedSlashesAt25And50) {
  const std::string_view line = app::CreditsLine;
  ASSERT_EQ(line.size(), 72u);
  // Positions are kept 1-based, so the neighbours of a slash at 25 (index 24) are at indices 23
  // and 25, which are `at - 2` and `at`.
  std::vector<size_t> slashes;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '/') slashes.push_back(i + 1);
  }
  EXPECT_EQ(slashes, (std::vector<size_t>{25, 50}));
  for (size_t at : slashes) {
    EXPECT_EQ(line[at - 2], ' ');
    EXPECT_EQ(line[at], ' ');
  }
}

// Values copied out of the machine, to be checked after Run has returned. The single fields start
// at values the test does not expect, so a Capture that never ran shows up as failures.
struct ExitState {
  bool breakChecking = false;
  uint16_t cursorShape = 0;
  uint8_t cursorColumn = 0xFF, cursorRow = 0xFF;
  bool stagedRowsClear = false;
  uint32_t heapFree = 0;
  uint8_t textAttr = 0;
  std::array<pc::vga::DacEntry, 256> dac{};
  std::array<pc::vga::DacEntry, 64> saved{};
  std::array<uint8_t, 80> row17Attributes{};
};

ExitState Capture(pc::Machine& m, app::Program& p) {
  ExitState s;
  s.breakChecking = m.DosServices().BreakChecking();
  s.cursorShape = m.Mem().Read16(pc::kBdaCursorShape);
  s.cursorColumn = m.Mem().Read8(pc::kBdaCursorPos);
  s.cursorRow = m.Mem().Read8(pc::kBdaCursorPos + 1);
  s.stagedRowsClear = true;
  // The visible screen takes 25 rows of 160 bytes, 4000 in all; the 8000 bytes after it are rows
  // 26 to 75. One nonzero byte makes the result false for good.
  for (uint32_t i = 0; i < 8000; ++i) {
    s.stagedRowsClear = s.stagedRowsClear && m.Mem().Read8(pc::kColourText + 4000 + i) == 0;
  }
  s.heapFree = m.ConventionalHeap().FreeBytes();
  s.textAttr = m.Con().TextAttr;
  s.dac = m.Video().DacUnit().Entries();
  s.saved = p.PaletteUnit().SavedPalette;
  // Row 17 starts at byte 16 * 160 = 2560, and the attribute is the second byte of each cell: for
  // c = 4, column 5, it is byte 2569.
  for (pc::Linear c = 0; c < 80; ++c)
    s.row17Attributes[c] = m.Mem().Read8(pc::kColourText + 16 * 160 + c * 2 + 1);
  return s;
}

TEST(ExitScreen, ShowsThePictureWithTheColouredCreditsAndTidiesUp) {
  Harness h;
  h.sound.detectResult = 0;
  h.settings.SoundAnswer = 'Y';
  ExitState state;
  h.inspect = [&](pc::Machine& m, app::Program& p) { state = Capture(m, p); };
  const Outcome out = h.Run(Script("<Esc>"));
  EXPECT_EQ(out.exitCode, 0);

  const Screen& s = out.final;
  EXPECT_EQ(s.Text(17, 5, 76), std::string(app::CreditsLine));
  // `i` counts characters from 1 and the line starts in column 5, so character 25, a slash, is in
  // column 29 and at index 28 of the attributes.
  for (int i = 1; i <= 72; ++i) {
    const uint8_t expected = app::CreditsLine[static_cast<size_t>(i - 1)] == '/' ? 0x04 : 0x0C;
    EXPECT_EQ(state.row17Attributes[static_cast<size_t>(i + 3)], expected) << "column " << i + 4;
  }
  for (int r = 19; r <= 25; ++r) EXPECT_EQ(s.Text(r), std::string(80, ' ')) << "row " << r;
  EXPECT_NE(s.Text(2) + s.Text(7), std::string(160, ' ')) << "the logo";

  EXPECT_TRUE(state.breakChecking);
  EXPECT_EQ(state.cursorShape, 0x0607);
  EXPECT_EQ(state.cursorColumn, 0);
  // The stored cursor position counts from 0, so this is row 20 in the 1-based rows used for the
  // text above.
  EXPECT_EQ(state.cursorRow, 19);
  EXPECT_TRUE(state.stagedRowsClear);
  EXPECT_EQ(state.heapFree, pc::kHeapEnd - pc::kHeapStart) << "module block released";
  EXPECT_EQ(state.textAttr, 7);
  EXPECT_EQ(state.dac[0], (pc::vga::DacEntry{0, 0, 0}));
  for (size_t i = 1; i < 64; ++i) EXPECT_EQ(state.dac[i], state.saved[i]) << i;
  for (size_t i = 64; i < 256; ++i) EXPECT_EQ(state.dac[i], (pc::vga::DacEntry{})) << i;
  EXPECT_EQ(h.sound.calls.back(), "StopModule");
  EXPECT_EQ(std::count(h.sound.calls.begin(), h.sound.calls.end(), "StopModule"), 1);
}

TEST(ExitScreen, DoesNotStopMusicThatThePanelSwitchedOff) {
  Harness h;
  h.sound.detectResult = 0;
  h.settings.SoundAnswer = 'Y';
  const Outcome out = h.Run(Script("1<Ctrl-S>S<Esc><Esc><Esc>"));
  EXPECT_EQ(out.exitCode, 0);
  // The panel's StopModule is the last call: the exit screen does not stop it again.
  EXPECT_EQ(h.sound.calls, (std::vector<std::string>{"DetectSoundCard", "PlayModule 4097 18050",
                                                     "GetLevels", "GetLevels", "StopModule"}));
}

// Every way the run can end leaves the system as it found it: the music stopped, the module block
// given back, and break checking on again, DOS's and the console's own.
TEST(Teardown, EveryWayOutRunsIt) {
  struct Case {
    const char* what;
    std::function<void(pc::Machine&)> setup;
    std::string script;
    int exitCode;
    bool musicStarted;
    std::function<uint16_t(pc::DosOperation, std::string_view)> fault = {};
  };
  const Case cases[] = {
      {"Esc in the menu", {}, "<Esc>", 0, true},
      {"any key in the closing box", {}, "3<F10>ab<Enter>x", 0, true},
      {"the disk-space halt", [](pc::Machine& m) { m.DosServices().diskFreeOverride = 0; },
       "<Enter>", app::kDiskSpaceExitCode, false},
      {"no room for the module block",
       [](pc::Machine& m) {
         // Takes all the free heap but 3500 bytes, too little for the module block, so the run
         // ends with 203 before any music.
         m.ConventionalHeap().Allocate(m.ConventionalHeap().FreeBytes() - 3500);
       },
       "<Enter>", 203, false},
      {"the file cannot be written",
       {},
       "3<F10>ab<Enter>",
       pc::dos_error::kAccessDenied,
       true,
       [](pc::DosOperation op, std::string_view) -> uint16_t {
         return op == pc::DosOperation::Create ? pc::dos_error::kAccessDenied : 0;
       }},
      {"the script runs out in a form", {}, "3abc", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.sound.detectResult = 0;
    h.settings.SoundAnswer = 'Y';
    h.hooks.dos.fault = c.fault;
    uint32_t heapBefore = 0;  // what the set-up left for the program
    h.setup = [&](pc::Machine& m) {
      // The guard is needed because calling an empty std::function throws. The heap is measured
      // after the case's own set-up, since the no-room case takes memory that is not the program's
      // to give back.
      if (c.setup) c.setup(m);
      heapBefore = m.ConventionalHeap().FreeBytes();
    };
    // Each flag starts at the value that fails below, so an `inspect` that was never called cannot
    // pass.
    bool dosBreak = false, consoleBreak = false, soundOn = true;
    uint32_t heapFree = 0;
    h.inspect = [&](pc::Machine& m, app::Program& p) {
      dosBreak = m.DosServices().BreakChecking();
      consoleBreak = m.Con().CheckBreak;
      heapFree = m.ConventionalHeap().FreeBytes();
      soundOn = p.Sound().SoundOn;
    };
    const Outcome out = h.Run(Script(c.script));
    EXPECT_EQ(out.exitCode, c.exitCode) << out.report;
    EXPECT_TRUE(dosBreak);
    EXPECT_TRUE(consoleBreak);
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(heapFree, heapBefore) << "module block given back";
    const auto stops = std::count(h.sound.calls.begin(), h.sound.calls.end(), "StopModule");
    EXPECT_EQ(stops, c.musicStarted ? 1 : 0);
    if (c.musicStarted) {
      EXPECT_EQ(h.sound.calls.back(), "StopModule");
    }
  }
}

// The rising letters, watched on the virtual clock.
TEST(AnimateCredits, EachCharacterRisesNineRowsInItsColumnAndSettlesOnRow17) {
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  const app::Resources resources = app::EmbeddedResources();
  app::Services services(machine, resources);
  app::ExitScreen exitScreen(services);
  // Reads a whole cell, character in the low byte and attribute in the high one: 0x0741 is 'A'
  // (0x41) with attribute 7.
  auto cell = [&machine](int column, int row) {
    return machine.Mem().Read16(pc::kColourText +
                                static_cast<pc::Linear>((row - 1) * 160 + (column - 1) * 2));
  };
  // One cell expected at one moment. A character takes 9 rows * 5 ms = 45 ms, so at 87 ms '/' has
  // been rising for 42 ms, 8 full steps, and stands on row 25 - 8 = 17. The times up to 87 ms lie
  // between steps, clear of the moments when a row changes. At 100 ms the rows passed must hold
  // spaces (0x20) again.
  struct Seen {
    uint64_t ms;
    int column, row;
    uint16_t cell;
  };
  // 'A' rises in column 5 over 0-45 ms, '/' in column 6 over 45-90 ms, one row per 5 ms.
  const Seen expectations[] = {
      {2, 5, 25, 0x0741},  {7, 5, 24, 0x0741},   {42, 5, 17, 0x0741},  {47, 6, 25, 0x082F},
      {87, 6, 17, 0x082F}, {100, 6, 17, 0x082F}, {100, 6, 18, 0x0820}, {100, 5, 25, 0x0720},
  };
  std::vector<std::string> wrong;
  for (const Seen& e : expectations) {
    // Scheduled before the animation starts, so that the checks run while it moves the clock on.
    // `e` is copied, which gives each callback its own expectation.
    clock.Schedule(e.ms * pc::kMillisecond, [&, e] {
      if (cell(e.column, e.row) != e.cell) {
        wrong.push_back(std::to_string(e.ms) + " ms: " + std::to_string(cell(e.column, e.row)));
      }
    });
  }
  exitScreen.AnimateCredits("A/");
  // The two characters are done at 90 ms, so the clock has to be moved on for the checks at 100 ms
  // to run.
  clock.WaitUntil(200 * pc::kMillisecond, false);
  // The message is built only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  EXPECT_EQ(clock.Now(), 200 * pc::kMillisecond);
  EXPECT_EQ(cell(5, 17), 0x0741);
  EXPECT_EQ(cell(6, 17), 0x082F);
}

}  // namespace
}  // namespace app_test
