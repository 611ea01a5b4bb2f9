// Start-up: the disk check, the module block, the sound decision with its console texts and keys,
// and the way the music is started.

#include "harness.h"

namespace app_test {
namespace {

// Compared with the whole console output, so the halt may print nothing before or after it.
constexpr std::string_view kHalt =
    "\r\nExecution Halted! Insufficient Disk Space! (3999 Bytes Available)\r\n"
    "About 4K Is Required To Save Your Application, Please Free Some Space.\r\n";

TEST(DiskCheck, StopsBelow4000BytesBeforeAnythingIsSetUp) {
  struct Case {
    // Signed, so that -1 counts as less than 4000 and is printed as -1 instead of wrapping to a
    // huge number.
    int64_t free;
    std::string expected;
  };
  for (const Case& c :
       {Case{3999, std::string(kHalt)},
        Case{0,
             "\r\nExecution Halted! Insufficient Disk Space! (0 Bytes Available)\r\nAbout 4K "
             "Is Required To Save Your Application, Please Free Some Space.\r\n"},
        Case{-1,
             "\r\nExecution Halted! Insufficient Disk Space! (-1 Bytes Available)\r\nAbout 4K "
             "Is Required To Save Your Application, Please Free Some Space.\r\n"}}) {
    Harness h;
    // 0 means that a card is found. With one present, the empty call list below shows that the
    // halt comes before the detection.
    h.sound.detectResult = 0;
    h.setup = [&c](pc::Machine& m) { m.DosServices().diskFreeOverride = c.free; };
    // Starts at a value the test can't accept, so the 0 expected below also proves that inspect
    // has run. heapFree does the same with 0.
    uint64_t modeSets = 99;
    uint32_t heapFree = 0;
    h.inspect = [&](pc::Machine& m, app::Program&) {
      modeSets = m.ModeSets();
      heapFree = m.ConventionalHeap().FreeBytes();
    };
    const Outcome out = h.Run(Script("<Enter>"));
    EXPECT_EQ(out.exitCode, app::kDiskSpaceExitCode) << "a halt is a failure: " << c.free;
    EXPECT_EQ(app::kDiskSpaceExitCode, 1);
    EXPECT_EQ(out.console, c.expected);
    EXPECT_EQ(modeSets, 0u) << "nothing drawn";
    EXPECT_EQ(heapFree, pc::kHeapEnd - pc::kHeapStart) << "nothing allocated";
    EXPECT_TRUE(h.sound.calls.empty());
  }
}

// The other side of the limit: 3999 halts and 4000 goes on to the menu.
TEST(DiskCheck, ExactlyFourThousandBytesAreEnough) {
  Harness h;
  h.setup = [](pc::Machine& m) { m.DosServices().diskFreeOverride = 4000; };
  const Outcome out = h.Run(Script("<Dump>"));
  EXPECT_EQ(out.console.find("Execution Halted"), std::string::npos);
  ASSERT_EQ(out.screens.size(), 1u);
  EXPECT_NE(out.screens[0].Text(23).find(" 1. Reviewer "), std::string::npos);
}

// The module block: the copy starts on the first paragraph strictly above the block's start.
TEST(ModuleBlock, CopyStartsOnTheNextParagraphAboveTheBlock) {
  // The segment is block / 16 + 1, rounded down before the addition. 0x10008 gives 0x1000 + 1 =
  // 0x1001, and so does 0x10000: a block already on a paragraph still moves up by a full 16 bytes.
  struct Case {
    uint32_t before;  // bytes allocated ahead of the program
    pc::Linear block;
    uint16_t segment;
  };
  std::vector<uint8_t> module(3492);
  // Seven is odd, so the pattern runs through all 256 byte values before it repeats: 3, 10, 17 and
  // so on. A copy shifted by a few bytes can't compare equal.
  for (size_t i = 0; i < module.size(); ++i) module[i] = static_cast<uint8_t>(i * 7 + 3);
  for (const Case& c : {Case{0, 0x10000, 0x1001}, Case{8, 0x10008, 0x1001},
                        Case{16, 0x10010, 0x1002}, Case{24, 0x10018, 0x1002}}) {
    Harness h;
    h.resources.MusicModule = module;
    h.setup = [&c](pc::Machine& m) {
      if (c.before) m.ConventionalHeap().Allocate(c.before);
    };
    h.inspect = [&](pc::Machine& m, app::Program& p) {
      EXPECT_EQ(p.Block().Address(), c.block);
      EXPECT_EQ(p.StartUpResult().ModuleSegment, c.segment);
      const pc::Linear copy = pc::Linear{p.StartUpResult().ModuleSegment} * 16;
      EXPECT_GT(copy, p.Block().Address());
      // With an aligned block the copy starts 16 bytes in, so the block must hold at least 3492 +
      // 16 = 3508 bytes.
      EXPECT_LE(copy + module.size(), p.Block().Address() + app::ModuleBlock::kBytes);
      EXPECT_TRUE(std::equal(module.begin(), module.end(), m.Mem().At(copy)));
    };
    h.Run(Script("<Dump>"));
  }
}

TEST(ModuleBlock, NoRoomIsTheHeapErrorBeforeAnythingIsDrawn) {
  Harness h;
  h.setup = [](pc::Machine& m) {
    // Leaves 3500 bytes free, which would hold the 3492-byte module of the test above but not the
    // spare paragraph that goes with it.
    m.ConventionalHeap().Allocate(m.ConventionalHeap().FreeBytes() - 3500);
  };
  uint64_t modeSets = 99;
  // inspect is also called when the run ends in a runtime error; otherwise modeSets would stay at
  // 99.
  h.inspect = [&](pc::Machine& m, app::Program&) { modeSets = m.ModeSets(); };
  const Outcome out = h.Run(Script("<Enter>"));
  EXPECT_EQ(out.exitCode, 203);
  EXPECT_NE(out.report.find("Runtime error 203"), std::string::npos) << out.report;
  EXPECT_EQ(modeSets, 0u);
}

// The sound decision table: environment, card, keys -> console text, result, kit calls.
struct SoundCase {
  const char* name;
  // A plain function pointer and not a std::function, so that the test can compare it with
  // PretendWindows.
  bool (*environment)(uint8_t number, pc::Registers& r);  // the machine's service hook
  uint16_t detect;
  std::optional<char> answer;  // --sound / --no-sound
  Script keys;
  std::string console;  // from the start to the end of the decision
  bool available;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SoundCase. Failures then show the case name instead of raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// Handles no call and changes no register, so nothing hints at Windows or a multitasker.
bool PlainDos(uint8_t, pc::Registers&) { return false; }

// Both prompts must be defined above kSoundCases, which joins them to the echoed key while it is
// being initialized. The capital in <Y/n> or <y/N> is the answer Enter gives.
const std::string kPlainPrompt = "\r\nSound Blaster Found, Do You Wish To Use It? <Y/n> ";
const std::string kUnsafePrompt =
    "\r\nMultitasking Environment Detected!\r\nSound May Be Unsafe, Initialize Anyhow? <y/N> ";

// Letters are echoed as capitals and Enter as a bare carriage return, whichever answer it stands
// for. Raw(0, 'Y') has the letter in its second byte only and must not count as an answer. The
// flag rows have no keys: the question is still printed and the flag's answer echoed after it.
const SoundCase kSoundCases[] = {
    {"WindowsNeverTouchesTheKit", PretendWindows, 0, std::nullopt, Script(""),
     "\r\nMS Windows Detected!\r\nSound Disabled.\r\n", false},
    {"NoCard", PlainDos, 1, std::nullopt, Script(""), "\r\nNo Sound Blaster Found!\r\n", false},
    {"NoCardUnderAMultitasker", PretendMultitasker, 1, std::nullopt, Script(""),
     "\r\nNo Sound Blaster Found!\r\n", false},
    {"PlainEnterMeansYes", PlainDos, 0, std::nullopt, Script("<Enter>"), kPlainPrompt + "\r", true},
    {"PlainLowerCaseN", PlainDos, 0, std::nullopt, Script("n"), kPlainPrompt + "N", false},
    {"PlainOtherKeysWaitSilently", PlainDos, 0, std::nullopt,
     Script("x<F1>1").Raw(0, 'Y').Raw(0, 'N').Add("y"), kPlainPrompt + "Y", true},
    {"TaskSwitcherIsPlainDos", PretendTaskSwitcher, 0, std::nullopt, Script("N"),
     kPlainPrompt + "N", false},
    {"UnsafeEnterMeansNo", PretendMultitasker, 0, std::nullopt, Script("q<Esc><Enter>"),
     kUnsafePrompt + "\r", false},
    {"UnsafeLowerCaseY", PretendMultitasker, 0, std::nullopt, Script("<Down>y"),
     kUnsafePrompt + "Y", true},
    {"UnsafeN", PretendMultitasker, 0, std::nullopt, Script("N"), kUnsafePrompt + "N", false},
    {"SoundFlagAnswersYes", PretendMultitasker, 0, 'Y', Script(""), kUnsafePrompt + "Y", true},
    {"NoSoundFlagAnswersNo", PlainDos, 0, 'N', Script(""), kPlainPrompt + "N", false},
    {"FlagsDoNotOverruleWindows", PretendWindows, 0, 'Y', Script(""),
     "\r\nMS Windows Detected!\r\nSound Disabled.\r\n", false},
};

class SoundDecision : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundDecision, FollowsTheTable) {
  const SoundCase& c = GetParam();
  Harness h;
  h.sound.detectResult = c.detect;
  // Four different bytes, so that a swapped byte or a swapped order of the two answers shows in
  // the levels.
  h.sound.levels = {0x1234, 0xAB56};
  h.settings.SoundAnswer = c.answer;
  h.hooks.service = c.environment;
  // Starts as the opposite of the expected result, so the check fails if inspect never runs.
  bool available = !c.available;
  uint8_t volume = 0, amplification = 0;
  h.inspect = [&](pc::Machine&, app::Program& p) {
    available = p.StartUpResult().SoundAvailable;
    volume = p.Sound().VolumeFactor;
    amplification = p.Sound().Amplification;
  };
  const Outcome out = h.Run(c.keys);
  // After the decision the menu's first highlight is the next console write.
  EXPECT_EQ(out.console, c.console + " 1. Reviewer ");
  EXPECT_EQ(available, c.available);
  std::vector<std::string> expectedCalls;
  // Windows ends the decision before the card is looked for; the other environments look for it
  // even when the answer is no.
  if (c.environment != PretendWindows) expectedCalls.push_back("DetectSoundCard");
  // 4097 is 0x1001, the segment that the module copy gets when nothing is allocated ahead of the
  // program.
  if (c.available) {
    // Volume from the low byte of the first answer, amplification from the high byte of the
    // second; both left as they were when the sound stays off.
    expectedCalls.insert(expectedCalls.end(),
                         {"PlayModule 4097 18050", "GetLevels", "GetLevels", "StopModule"});
    EXPECT_EQ(volume, 0x34);
    EXPECT_EQ(amplification, 0xAB);
  } else {
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(amplification, 0);
  }
  EXPECT_EQ(h.sound.calls, expectedCalls);
}

// GoogleTest makes the case name part of the test name, so names must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Cases, SoundDecision, ::testing::ValuesIn(kSoundCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Taking the difference of two runs cancels the start-up time they share and leaves only the
// pause.
TEST(SoundDecision, WindowsPausesFor170Milliseconds) {
  auto menuReadyAt = [](bool (*environment)(uint8_t, pc::Registers&)) {
    Harness h;
    h.hooks.service = environment;
    const Outcome out = h.Run(Script("<Dump>"));
    EXPECT_EQ(out.screens.size(), 1u);
    // ASSERT_EQ can't be used in a lambda that returns a value, so the empty list is handled here.
    return out.screens.empty() ? 0 : out.screens[0].ms;
  };
  EXPECT_EQ(menuReadyAt(PretendWindows) - menuReadyAt(PlainDos), 170u);
}

// The two entries pin both ends of one order. Capturing the palette after the mode set would lose
// the console's entry 7, and reading entry 5 before it would save {1, 2, 3}.
TEST(StartUp, CapturesTheConsolePaletteAndReadsDacEntry5AfterTheModeSet) {
  Harness h;
  h.setup = [](pc::Machine& m) {
    // A palette of the console before the program: entry 5 as a text-mode set would not leave it.
    m.Video().DacUnit().Entries()[5] = {1, 2, 3};
    m.Video().DacUnit().Entries()[7] = {40, 41, 42};
  };
  std::array<uint8_t, 3> saved{};
  pc::vga::DacEntry captured7{};
  uint64_t modeSets = 0;
  h.inspect = [&](pc::Machine& m, app::Program& p) {
    saved = p.StartUpResult().SavedDacEntry5;
    captured7 = p.PaletteUnit().SavedPalette[7];
    modeSets = m.ModeSets();
  };
  h.Run(Script("<Dump>"));
  // The palette captured before the mode set is the console's; entry 5 is read after it, from
  // the standard text palette (magenta, 2Ah 00h 2Ah).
  EXPECT_EQ(captured7, (pc::vga::DacEntry{40, 41, 42}));
  EXPECT_EQ(saved, (std::array<uint8_t, 3>{42, 0, 42}));
  EXPECT_EQ(modeSets, 1u);
}

}  // namespace
}  // namespace app_test
