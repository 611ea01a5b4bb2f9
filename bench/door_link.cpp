// The door on slow lines: how many bytes, and how long, until the caller's screen shows the
// finished picture of the main menu (from exec), of a form (from its key) and of the exit screen
// (from Esc on the menu), with the line at 9,600 and 38,400 bps (named in the drop file, the
// caller reading at that speed) and unthrottled; beside a full repaint of the same finished
// picture (its bytes, and its time at that speed). The caller's screen is an ANSI-BBS terminal
// model; the finished picture is what it shows once the door is quiet. Prints Markdown rows for
// tools/bench.sh.
//   door_link [--quick]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/door/door.h"
#include "host/terminal/colours.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_session.h"
#include "tests/host/door/door_process.h"
#include "tests/support/temp_directory.h"

namespace {

using door_test::BbsTerminal;
using door_test::DoorProcess;
using door_test::Link;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

BbsTerminal Screen(std::string_view bytes) {
  BbsTerminal term(BbsTerminal::Wrap::Immediate);
  term.Feed(bytes);
  return term;
}

bool Same(const BbsTerminal& a, const BbsTerminal& b) {
  for (int y = 0; y < BbsTerminal::kRows; ++y) {
    for (int x = 0; x < BbsTerminal::kColumns; ++x) {
      const auto &p = a.At(x, y), &q = b.At(x, y);
      const bool blank = host::terminal::IsBlankGlyph(p.character);
      if (blank != host::terminal::IsBlankGlyph(q.character) || p.paper != q.paper) return false;
      if (!blank && (p.character != q.character || p.ink != q.ink)) return false;
    }
  }
  return true;
}

// The bytes the door's renderer sends to paint `screen` on a terminal that shows nothing yet.
size_t FullPaint(const BbsTerminal& screen) {
  pc::Picture picture;
  for (int y = 0; y < BbsTerminal::kRows; ++y) {
    for (int x = 0; x < BbsTerminal::kColumns; ++x) {
      const BbsTerminal::Cell& c = screen.At(x, y);
      pc::PictureCell& cell = picture.At(x, y);
      cell.character = c.character;
      cell.attribute = static_cast<uint8_t>(c.ink | c.paper << 4);
      cell.foreground = host::terminal::VgaRgb(c.ink);
      cell.background = host::terminal::VgaRgb(c.paper);
    }
  }
  host::terminal::Renderer renderer(
      host::terminal::ChooseRendererOptions(host::door::AnsiBbsTerminal()));
  std::string out;
  renderer.Render(picture, out);
  return out.size();
}

// Waits until nothing has arrived for `quiet` (or the door has ended).
void WaitQuiet(DoorProcess& door, std::chrono::milliseconds quiet) {
  size_t seen = door.Output().size();
  for (;;) {
    const bool more = door.WaitFor([&](std::string_view out) { return out.size() > seen; }, quiet);
    if (!more) return;
    seen = door.Output().size();
  }
}

struct Step {
  size_t bytes = 0;  // sent after the start until the finished picture was complete
  double ms = 0;
  size_t fullPaint = 0;
};

// From output offset `from` (at time `start`): the first arrival after which the screen shows
// the finished picture (what it shows now).
Step Measure(const DoorProcess& door, size_t from, Clock::time_point start) {
  const std::string out = door.Output();
  const BbsTerminal finished = Screen(out);
  Step s;
  s.fullPaint = FullPaint(finished);
  for (const auto& [at, length] : door.Arrivals()) {
    if (length <= from) continue;
    if (Same(Screen(std::string_view(out).substr(0, length)), finished)) {
      s.bytes = length - from;
      s.ms = std::chrono::duration<double, std::milli>(at - start).count();
      return s;
    }
  }
  s.bytes = out.size() - from;
  return s;
}

struct Run {
  Step menu, form, exit;
};

Run Once(uint64_t bps) {
  test_support::TempDirectory dir("doorbench");
  const std::string drop = "0\r\n0\r\n" + std::to_string(bps) +
                           "\r\nBench\r\n1\r\nVesk Marrow\r\nVesk\r\n100\r\n60\r\n1\r\n1\r\n";
  dir.Write("DOOR32.SYS", drop);
  const auto started = Clock::now();
  DoorProcess door(Link::Stdio,
                   {"--door", (dir / "DOOR32.SYS").string(), "--save-dir", dir.Path().string()},
                   dir.Path(), door_test::Reader{true, bps / 10});
  Run r;
  WaitQuiet(door, 3s);
  r.menu = Measure(door, 0, started);
  size_t from = door.Output().size();
  auto key = Clock::now();
  door.Type("3");
  WaitQuiet(door, 3s);
  r.form = Measure(door, from, key);
  door.Type("\x1b");  // back to the menu
  WaitQuiet(door, 3s);
  from = door.Output().size();
  key = Clock::now();
  door.Type("\x1b");  // the exit screen; the door ends after it
  door.WaitExit(120s);
  r.exit = Measure(door, from, key);
  return r;
}

void Row(const char* what, const char* line, uint64_t bps, const Step& s) {
  const double rate = bps > 0 ? static_cast<double>(bps) / 10.0 : 0.0;
  std::string reference = std::to_string(s.fullPaint) + " bytes";
  if (rate > 0) {
    char t[64];
    std::snprintf(t, sizeof t, ", %.0f ms at %llu bps",
                  1000.0 * static_cast<double>(s.fullPaint) / rate,
                  static_cast<unsigned long long>(bps));
    reference += t;
  }
  std::printf(
      "| Door: %s, %s: bytes and time to the finished picture | %zu bytes, %.0f ms | full "
      "repaint of it: %s | %.2f (bytes) |  |\n",
      what, line, s.bytes, s.ms, reference.c_str(),
      s.fullPaint ? static_cast<double>(s.bytes) / static_cast<double>(s.fullPaint) : 0.0);
}

}  // namespace

int main() {
  struct Line {
    uint64_t bps;
    const char* name;
  };
  for (const Line& line :
       {Line{9600, "9,600 bps"}, Line{38400, "38,400 bps"}, Line{0, "unthrottled"}}) {
    const Run r = Once(line.bps);
    Row("the main menu (from exec)", line.name, line.bps, r.menu);
    Row("a form (from its key)", line.name, line.bps, r.form);
    Row("the exit screen (from Esc)", line.name, line.bps, r.exit);
    std::fflush(stdout);
  }
  return 0;
}
