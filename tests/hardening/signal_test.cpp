// The real binary in a pseudo-terminal, ended from outside at the moments that matter: in the
// middle of a form, in the abbreviation box, in the closing box after the file was written. Every
// terminating signal, a hang-up and crash signals sent from outside must leave the terminal as it
// was found (its settings, and the alternate screen, cursor, mouse reporting, keyboard protocol,
// bracketed paste and autowrap switched back as the last thing written) and no temporary file, nor
// a half-written application, behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hardening/support.h"
#include "tools/ptyharness/pty_session.h"

namespace hardening {
namespace {

using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

// What a terminal would show after the output so far, as text, fed as it arrives.
class ScreenText {
 public:
  ScreenText() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenText() { vterm_free(vt_); }
  ScreenText(const ScreenText&) = delete;
  ScreenText& operator=(const ScreenText&) = delete;

  void CatchUp(std::string_view output) {
    if (output.size() <= fed_) return;
    vterm_input_write(vt_, output.data() + fed_, output.size() - fed_);
    fed_ = output.size();
  }
  bool Shows(std::string_view utf8) const {
    for (int row = 0; row < 25; ++row) {
      if (Row(row).find(utf8) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      const uint32_t c = cell.chars[0] ? cell.chars[0] : ' ';
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return text;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  size_t fed_ = 0;
};

// One run of the program (with --mouse) at a terminal that speaks the kitty keyboard protocol, so
// that every mode the front end can switch on is on.
class Session {
 public:
  explicit Session(const TempDirectory& directory) {
    PtyOptions options;
    options.directory = directory.Path().string();
    options.setEnvironment = QuietEnvironment(home_.Path());
    options.unsetEnvironment = {"COLORTERM", "NO_COLOR"};
    pty_ = std::make_unique<PtySession>(
        std::vector<std::string>{QUORVELIN_BINARY, "--no-sound", "--mouse"}, options);
  }

  PtySession& Pty() { return *pty_; }

  bool WaitForScreen(std::string_view text) {
    return pty_->WaitFor(
        [&](std::string_view output) {
          screen_.CatchUp(output);
          return screen_.Shows(text);
        },
        15s);
  }

  // Answers the front end's keyboard query as a kitty terminal, then waits for the menu.
  bool ReachMenu() {
    if (!pty_->WaitForText("\x1b[?u", 15s)) return false;
    pty_->Type("\x1b[?0u\x1b[?62;22c");
    if (!pty_->WaitForText("\x1b[>1u", 5s, pty_->Output().find("\x1b[?u"))) return false;
    return WaitForScreen("Which Position In Quorvelin");
  }

  bool TypeAndSee(std::string_view keys, std::string_view shown) {
    pty_->Type(keys);
    return WaitForScreen(shown);
  }

 private:
  TempDirectory home_;
  std::unique_ptr<PtySession> pty_;
  ScreenText screen_;
};

// Where in the program the run is ended.
enum class Stage { Form, AbbreviationBox, ClosingBox };

bool Reach(Session& s, Stage stage) {
  if (!s.ReachMenu()) return false;
  if (!s.TypeAndSee("3", "Handle / Alias:")) return false;
  if (!s.TypeAndSee("Null Pointer", "Handle / Alias: Null Pointer")) return false;
  if (stage == Stage::Form) return true;
  if (!s.TypeAndSee("\x1b[21~", "Enter A 2 Or 3 Letter Abbreviation")) return false;
  if (!s.TypeAndSee("ab", "[ab.]")) return false;
  if (stage == Stage::AbbreviationBox) return true;
  return s.TypeAndSee("\r", "Hit ESC For Main Menu");
}

// Every mode switched on was switched off again after it, and leaving the alternate screen is
// the last thing written.
void ExpectTerminalRestored(PtySession& pty) {
  const std::string& out = pty.Output();
  struct Pair {
    const char* on;
    const char* off;
  };
  const Pair kModes[] = {{"\x1b[?1049h", "\x1b[?1049l"}, {"\x1b[?25l", "\x1b[?25h"},
                         {"\x1b[?7l", "\x1b[?7h"},       {"\x1b[?1000h", "\x1b[?1000l"},
                         {"\x1b[?1003h", "\x1b[?1003l"}, {"\x1b[?1006h", "\x1b[?1006l"},
                         {"\x1b[>1u", "\x1b[<u"},        {"\x1b[?2004h", "\x1b[?2004l"}};
  for (const Pair& mode : kModes) {
    SCOPED_TRACE(std::string(mode.off + 1));
    const size_t on = out.rfind(mode.on), off = out.rfind(mode.off);
    ASSERT_NE(on, std::string::npos) << "never switched on";
    ASSERT_NE(off, std::string::npos) << "never switched off";
    EXPECT_GT(off, on);
  }
  constexpr std::string_view kLeave = "\x1b[?1049l";
  EXPECT_TRUE(out.size() >= kLeave.size() && out.substr(out.size() - kLeave.size()) == kLeave)
      << "ends with: "
      << testing::PrintToString(out.substr(out.size() - std::min<size_t>(60, out.size())));
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.Settings(), pty.InitialSettings()));
}

struct EndCase {
  const char* name;
  Stage stage;
  int signal;  // 0: the terminal is closed (hang-up)
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndedFromOutside : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedFromOutside, LeavesTheTerminalAsItWasAndNoTemporaryFile) {
  const EndCase& c = GetParam();
  TempDirectory dir;
  Session s(dir);
  ASSERT_TRUE(Reach(s, c.stage)) << testing::PrintToString(s.Pty().Output().substr(
      s.Pty().Output().size() - std::min<size_t>(400, s.Pty().Output().size())));
  if (c.signal == 0) {
    s.Pty().HangUp();
    EXPECT_EQ(s.Pty().WaitExit(15s), 128 + SIGHUP);
  } else {
    s.Pty().Signal(c.signal);
    EXPECT_EQ(s.Pty().WaitExit(15s), 128 + c.signal);
    ExpectTerminalRestored(s.Pty());
  }
  if (c.stage == Stage::ClosingBox) {
    // The file was complete before the closing box showed; it stays, and it alone.
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"AB-CODE.APP"});
    const auto file = ReadFile(dir / "AB-CODE.APP");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->ends_with("Please make sure your enclosed information is valid.\r\n"));
  } else {
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{});
  }
}

const EndCase kEnds[] = {
    {"SigintInAForm", Stage::Form, SIGINT},
    {"SigtermInAForm", Stage::Form, SIGTERM},
    {"SighupInAForm", Stage::Form, SIGHUP},
    {"SigquitInAForm", Stage::Form, SIGQUIT},
    // Signals that end a process by default though nobody means them for this one.
    {"Sigusr1InAForm", Stage::Form, SIGUSR1},
    {"Sigusr2InAForm", Stage::Form, SIGUSR2},
    {"SigalrmInAForm", Stage::Form, SIGALRM},
    {"SigvtalrmInAForm", Stage::Form, SIGVTALRM},
    {"SigrtminInAForm", Stage::Form, SIGRTMIN},
    {"SigxcpuFromOutsideInAForm", Stage::Form, SIGXCPU},
    {"HangUpInAForm", Stage::Form, 0},
    {"SigsegvFromOutsideInAForm", Stage::Form, SIGSEGV},
    {"SigabrtFromOutsideInAForm", Stage::Form, SIGABRT},
    {"SigbusFromOutsideInAForm", Stage::Form, SIGBUS},
    {"SigtermInTheAbbreviationBox", Stage::AbbreviationBox, SIGTERM},
    {"SigsegvInTheAbbreviationBox", Stage::AbbreviationBox, SIGSEGV},
    {"SigtermInTheClosingBox", Stage::ClosingBox, SIGTERM},
    {"HangUpInTheClosingBox", Stage::ClosingBox, 0},
};

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside, ::testing::ValuesIn(kEnds),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(EndedFromOutside, AWriteFailureAtTheTerminalRestoresItBeforeTheReport) {
  // A directory where the file should go: the run ends with the DOS error number, and the report
  // comes after the terminal was given back, on the normal screen.
  TempDirectory dir;
  fs::create_directory(dir / "AB-CODE.APP");
  Session s(dir);
  ASSERT_TRUE(Reach(s, Stage::AbbreviationBox));
  s.Pty().Type("\r");
  EXPECT_EQ(s.Pty().WaitExit(15s), 5);
  const std::string& out = s.Pty().Output();
  const size_t report = out.find("Runtime error 5 writing AB-CODE.APP: File access denied");
  ASSERT_NE(report, std::string::npos);
  EXPECT_GT(report, out.rfind("\x1b[?1049l"));
  EXPECT_GT(out.rfind("\x1b[<u"), out.rfind("\x1b[>1u"));
  EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?25l"));
  EXPECT_TRUE(tools::ptyharness::SameSettings(s.Pty().Settings(), s.Pty().InitialSettings()));
  EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"AB-CODE.APP/"});
}

TEST(EndedFromOutside, ADiskThatFillsUpWhileTheApplicantTypesEndsWith101AtTheTerminal) {
  // A tiny disk with room at start-up; another program takes the rest while the abbreviation box
  // is open. The earlier application of that name must survive, with nothing added beside it.
  TempDirectory dir;
  const auto problems = InPrivateMountNamespace([&](std::vector<std::string>& p) {
    if (auto why = MountTmpfs(dir.Path(), "size=64k"); !why.empty()) return p.push_back(why);
    WriteFile(dir / "AB-CODE.APP", "the earlier application\r\n");
    Session s(dir);
    if (!Reach(s, Stage::AbbreviationBox)) return p.push_back("did not reach the abbreviation box");
    FillFileSystem(dir.Path(), "FILLER.BIN");
    s.Pty().Type("\r");
    const auto code = s.Pty().WaitExit(15s);
    if (code != 101) p.push_back("exit code " + std::to_string(code.value_or(-1)));
    const std::string& out = s.Pty().Output();
    const size_t report = out.find("Runtime error 101 writing AB-CODE.APP: Disk write error");
    if (report == std::string::npos || out.find("No space left on device") == std::string::npos) {
      p.push_back("no report naming the error and the host's reason");
    } else if (report < out.rfind("\x1b[?1049l")) {
      p.push_back("the report came before the terminal was given back");
    }
    if (!tools::ptyharness::SameSettings(s.Pty().Settings(), s.Pty().InitialSettings())) {
      p.push_back("terminal settings changed");
    }
    if (Listing(dir.Path()) != std::vector<std::string>{"AB-CODE.APP", "FILLER.BIN"}) {
      p.push_back("files left behind");
    }
    if (ReadFile(dir / "AB-CODE.APP") != "the earlier application\r\n") {
      p.push_back("the earlier file changed");
    }
  });
  if (!problems) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(*problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace hardening
