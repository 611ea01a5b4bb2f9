// The terminal session in this process over a pseudo-terminal: the program runs on its own thread
// through RunInTerminal with the pty's terminal side as input and output, the test plays the user
// and the terminal on the other side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/terminal/terminal_host.h"
#include "tests/host/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

namespace {

using namespace std::chrono_literals;
using host::terminal::TerminalOptions;

// A pty pair; the terminal side is what the session uses.
struct Pty {
  int master = -1, slave = -1;
  Pty(int columns = 80, int rows = 25) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &ws);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  void Type(std::string_view s) const { (void)!write(master, s.data(), s.size()); }
  // Whatever arrives within `wait`.
  std::string Read(std::chrono::milliseconds wait) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return out;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  // Reads until `text` has arrived (or 5 s); everything read.
  std::string ReadUntil(std::string_view text, std::string& all) const {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (all.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      all += Read(20ms);
    }
    return all;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

// Runs `program` in a session on `pty` on a thread of its own.
struct ProgramThread {
  std::thread thread;
  std::atomic<bool> done{false};
  int exitCode = -1;
  ProgramThread(const Pty& pty, std::function<int(pc::Machine&)> program,
                TerminalOptions options = {}) {
    options.inputFd = options.outputFd = pty.slave;
    options.handleSignals = false;
    options.colours = host::terminal::ColourMode::TrueColour;
    // Whatever terminal the tests run in, the pty is a capable one.
    if (!options.term) options.term = "xterm-256color";
    thread = std::thread([this, options, program = std::move(program)] {
      exitCode = host::terminal::RunInTerminal(options, program);
      done = true;
    });
  }
  void Join() { thread.join(); }
  ~ProgramThread() {
    if (thread.joinable()) thread.join();
  }
};

TEST(TerminalSession, ConsoleLinesFirstThenTheScreenThenTheFinalPicture) {
  Pty pty;
  const termios before = pty.Settings();
  uint8_t answer = 0;
  ProgramThread run(pty, [&](pc::Machine& m) {
    auto& con = m.Con();
    con.WriteLine();
    con.WriteLine("Sound Blaster Found!");
    con.Write("Use it? <Y/n> ");
    answer = con.ReadKey();
    con.WriteChar(answer);
    con.WriteChar('\r');
    con.TextMode(3);
    con.TextAttr = 0x1E;
    con.GotoXY(1, 1);
    con.Write("Top row");
    con.GotoXY(1, 3);
    con.Write("Third row");
    con.GotoXY(1, 5);
    return con.ReadKey() == 27 ? 7 : 1;
  });
  std::string all;
  pty.ReadUntil("<Y/n> ", all);
  // Plain lines on the user's own screen: no escape sequence before the mode set.
  EXPECT_EQ(all, "\r\nSound Blaster Found!\r\nUse it? <Y/n> ");
  pty.Type("Y");
  pty.ReadUntil("Third row", all);
  EXPECT_NE(all.find("Y\r\x1b[?1049h"), std::string::npos);
  pty.Type("\x1b");
  run.Join();
  all += pty.Read(50ms);
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(answer, 'Y');
  EXPECT_TRUE(tools::ptyharness::SameSettings(pty.Settings(), before));

  // As the user's terminal shows it afterwards: the console lines, then the picture's rows above
  // the cursor on the normal screen, the cursor below them.
  terminal_test::VtermScreen vt(80, 25);
  vt.Feed(all);
  EXPECT_FALSE(vt.AltScreen());
  EXPECT_EQ(vt.RowText(1), "Sound Blaster Found!");
  EXPECT_EQ(vt.RowText(2), "Use it? <Y/n> Y");
  EXPECT_EQ(vt.RowText(3).substr(0, 7), "Top row");
  EXPECT_EQ(vt.RowText(5).substr(0, 9), "Third row");
  EXPECT_EQ(vt.At(0, 3).bg, terminal_test::TermColour::FromRgb(0, 0, 0xAA));
  EXPECT_EQ(vt.CursorRow(), 7);
  EXPECT_TRUE(vt.CursorVisible());
}

// A program in text mode 3 that reads keys as the BIOS gives them (scan code in the high byte,
// character in the low) into `got` until Esc, counting them in `count` (for the test's thread).
std::function<int(pc::Machine&)> BiosKeysUntilEsc(std::vector<uint16_t>& got,
                                                  std::atomic<size_t>* count = nullptr) {
  return [&got, count](pc::Machine& m) {
    m.Con().TextMode(3);
    for (;;) {
      pc::Registers r;
      r.AX = 0x0000;  // read a key
      m.Interrupt(0x16, r);
      got.push_back(r.AX);
      if (count) ++*count;
      if (r.AX == 0x011B) return 0;  // Esc
    }
  };
}

// Waits (up to 5 s) until `done` holds.
template <typename Done>
bool WaitFor(Done done) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  return done();
}

TEST(TerminalSession, KeysArriveAsBiosKeysCtrlSAndCtrlCIncluded) {
  Pty pty;
  std::vector<uint16_t> got;
  std::atomic<size_t> count = 0;
  ProgramThread run(pty, BiosKeysUntilEsc(got, &count));
  std::string all;
  pty.ReadUntil("\x1b[?1049h", all);
  pty.Type("a\x13\x03\x1b[A\x1b[1;5D\xc3\xa9\x1b[21~");
  // The lone Esc once the sequences before it are read: it cannot join one of them.
  EXPECT_TRUE(WaitFor([&] { return count >= 6; }));
  pty.Type("\x1b");
  run.Join();
  // The é is dropped: typed characters beyond ASCII would be read as extended keys.
  const std::vector<uint16_t> want = {0x1E61, 0x1F13, 0x2E03, 0x4800, 0x7300, 0x4400, 0x011B};
  EXPECT_EQ(got, want);
}

TEST(TerminalSession, TypeAheadBeyondTheBiosBufferIsKept) {
  Pty pty;
  std::string typed;
  ProgramThread run(pty, [&](pc::Machine& m) {
    m.Con().TextMode(3);
    m.Con().Delay(200);  // the user types meanwhile
    for (;;) {
      const uint8_t c = m.Con().ReadKey();
      if (c == '\r') return 0;
      typed.push_back(static_cast<char>(c));
    }
  });
  std::string all;
  pty.ReadUntil("\x1b[?1049h", all);
  const std::string text = "the quick brown fox jumps over the lazy dog";
  pty.Type(text + "\r");
  run.Join();
  EXPECT_EQ(typed, text);
}

TEST(TerminalSession, HangUpEndsTheRunWith129) {
  auto pty = std::make_unique<Pty>();
  ProgramThread run(*pty, [](pc::Machine& m) {
    m.Con().TextMode(3);
    for (;;) m.Con().ReadKey();
    return 0;
  });
  std::string all;
  pty->ReadUntil("\x1b[?1049h", all);
  close(pty->master);
  pty->master = -1;
  run.Join();
  EXPECT_EQ(run.exitCode, 129);
}

TEST(TerminalSession, MouseMotionBecomesRelativeMotion) {
  Pty pty;
  std::vector<std::pair<int, int>> positions;
  std::atomic<bool> moved = false;
  TerminalOptions options;
  options.mouse = true;
  ProgramThread run(
      pty,
      [&](pc::Machine& m) {
        m.Con().TextMode(3);
        const uint64_t start = m.Mouse().Events();
        while (m.Mouse().Events() < start + 2) m.WaitForInput();
        positions.emplace_back(m.Mouse().X(), m.Mouse().Y());
        moved = true;
        while (m.Con().ReadKey() != 27) {
        }
        return 0;
      },
      options);
  std::string all;
  pty.ReadUntil("\x1b[?1006h", all);
  // First report fixes the position; then two columns right and one row down; then the left
  // button goes down.
  pty.Type("\x1b[<35;10;5M\x1b[<35;12;6M\x1b[<0;12;6M");
  EXPECT_TRUE(WaitFor([&] { return moved.load(); }));
  pty.Type("\x1b");
  run.Join();
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0], (std::pair<int, int>{320 + 16, 100 + 8}));
}

TEST(TerminalSession, NoMouseLeavesMouseReportingOff) {
  Pty pty;
  TerminalOptions options;
  options.mouse = false;
  ProgramThread run(
      pty,
      [](pc::Machine& m) {
        m.Con().TextMode(3);
        m.Con().ReadKey();
        return 0;
      },
      options);
  std::string all;
  pty.ReadUntil("\x1b[?1049h", all);
  all += pty.Read(50ms);
  pty.Type("q");
  run.Join();
  all += pty.Read(50ms);
  EXPECT_EQ(all.find("\x1b[?100"), std::string::npos);
}

TEST(TerminalSession, KittyKeyboardProtocolWhenTheTerminalOffersIt) {
  Pty pty;
  std::vector<uint16_t> got;
  ProgramThread run(pty, BiosKeysUntilEsc(got));
  std::string all;
  pty.ReadUntil("\x1b[?u\x1b[c", all);
  pty.Type("\x1b[?0u\x1b[?62c");  // a kitty-protocol terminal answers both
  pty.ReadUntil("\x1b[>1u", all);
  pty.Type("\x1b[115;5u\x1b[27u");  // Ctrl-S, Esc
  run.Join();
  all += pty.Read(50ms);
  EXPECT_EQ(got, (std::vector<uint16_t>{0x1F13, 0x011B}));
  // Popped before the alternate screen is left.
  EXPECT_NE(all.find("\x1b[<u"), std::string::npos);
  EXPECT_LT(all.rfind("\x1b[<u"), all.rfind("\x1b[?1049l"));
}

// A question that first throws away what was typed ahead (the closing box) is answered only by
// a key typed after it: an Esc typed together with the Enter before it (and held by the input
// parser to see whether a sequence follows), keys still queued for a full BIOS buffer, and bytes
// the session has not read yet all go. With the Esc kept, the answer would be Esc, or Alt-X once
// the x came within the Esc's timeout; never a plain x.
TEST(TerminalSession, TypeAheadDiscardedBeforeAQuestionIncludesAPendingEsc) {
  const struct {
    const char* name;
    std::string typed;
  } cases[] = {
      {"Esc with the Enter", "\r\x1b"},
      {"keys beyond the BIOS buffer, then Esc", "\r" + std::string(40, 'k') + "\x1b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    uint8_t answer = 0xFF;
    ProgramThread run(pty, [&](pc::Machine& m) {
      m.Con().TextMode(3);
      while (m.Con().ReadKey() != '\r') {
      }
      m.Con().DiscardTypeAhead();
      m.Con().Write("QUESTION");
      answer = m.Con().ReadKey();
      return 0;
    });
    std::string all;
    pty.ReadUntil("\x1b[?1049h", all);
    pty.Type(c.typed);
    pty.ReadUntil("QUESTION", all);
    pty.Type("x");
    run.Join();
    EXPECT_EQ(answer, 'x');
  }
}

// Bracketed paste is switched on with the screen and off before the alternate screen is left.
TEST(TerminalSession, BracketedPasteOnlyWhileTheScreenShows) {
  Pty pty;
  std::vector<uint16_t> got;
  ProgramThread run(pty, BiosKeysUntilEsc(got));
  std::string all;
  pty.ReadUntil("\x1b[?1049h", all);
  pty.Type("\x1b[200~\x1a\x1b[201~\x1b");
  run.Join();
  all += pty.Read(50ms);
  EXPECT_EQ(got, (std::vector<uint16_t>{0x011B})) << "the pasted Ctrl-Z is dropped";
  const size_t on = all.find("\x1b[?2004h"), off = all.rfind("\x1b[?2004l");
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  EXPECT_GT(on, all.find("\x1b[?1049h"));
  EXPECT_LT(off, all.rfind("\x1b[?1049l"));
}

}  // namespace
