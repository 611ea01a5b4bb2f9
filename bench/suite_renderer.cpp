// The terminal renderer's bytes per frame beside ncurses drawing the same frames into the same
// kind of pseudo-terminal (80x25, output processing off), and beside the least any renderer
// could send (the "glyph floor"), for:
// - first_paint: the main menu painted on a cleared terminal;
// - one_cell: a character typed into the Coder form's first answer, where the cursor stands (the
//   cursor moves on by one cell, as typing moves it);
// - form_open: the transition played when a form opens (the menu slides out, then the form
//   slides in), one frame per display frame (70.086 a second, each carrying about 3.5 of the
//   4 ms slide steps), which is what the terminal gets;
// - fade_frame: the menu fading out (64 steps of 5 ms), one frame per display frame.
// Ours in 24-bit, 256 and 16 colours; ncurses in 256 and 16 colours (xterm-256color's
// terminfo sends SGR 30-37/90-97 for the first 16 indices).
//
// The floor: the UTF-8 bytes of the glyphs of every cell whose look changed, nothing for cursor
// moves or colours; a row whose content moved up to four columns sideways (a frame of a slide)
// counts only the cells that differ after the move; a run of blanks counts one byte a cell,
// though a renderer may erase it for less; cells a cleared terminal already shows (blank on black)
// count nothing in the first paint. Instructions per full frame come from callgrind on
// BM_FullFrame* (tools/bench.sh).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "assets/screens.h"
#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/renderer.h"
#include "pc/charset.h"
#include "pc/machine.h"
#include "pc/vga/input_status.h"
#include "screen/cursor.h"
#include "screen/palette.h"
#include "screen/transitions.h"
#include "screen/uncrunch.h"
#include "tools/ptyharness/ncurses_reference.h"

namespace {

using host::terminal::ColourMode;
using host::terminal::Renderer;

constexpr pc::Nanos kFrame = pc::vga::FrameTiming::kFrame;
constexpr std::string_view kMarker = "\x07\x07@@";  // ends a frame; neither renderer sends BEL

// A pty whose other side is drained by a thread; Frame() returns the bytes one write produced.
class PtyCounter {
 public:
  PtyCounter() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        std::lock_guard lock(mutex_);
        data_.append(buffer, static_cast<size_t>(n));
        changed_.notify_all();
      }
    });
  }
  ~PtyCounter() {
    close(slave_);
    reader_.join();
    close(master_);
  }
  int Fd() const { return slave_; }

  // Runs `draw`, which writes to Fd(), and counts what arrived.
  size_t Frame(const std::function<void()>& draw) {
    draw();
    (void)!write(slave_, kMarker.data(), kMarker.size());
    std::unique_lock lock(mutex_);
    size_t at = std::string::npos;
    changed_.wait(lock, [&] { return (at = data_.find(kMarker, consumed_)) != std::string::npos; });
    const size_t bytes = at - consumed_;
    consumed_ = at + kMarker.size();
    return bytes;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string data_;
  size_t consumed_ = 0;
};

// The machine with the program's screen operations, for capturing frames.
struct Stage {
  pc::VirtualClock clock;
  std::unique_ptr<pc::Machine> machine = std::make_unique<pc::Machine>(clock);
  screen::Transitions transitions{*machine};
  screen::Palette palette{*machine};
  screen::Cursor cursor{*machine};
  Stage() {
    machine->Con().TextMode(3);
    cursor.HideCursor();
  }
  void Decode(const screen::CrunchedScreen& s, uint8_t row) {
    screen::UncrunchScreen(machine->Mem(), s, row, 1, static_cast<uint16_t>(s.size()));
  }
  // Pictures at `first`, then every `every`, while `run` runs on the virtual clock.
  std::vector<pc::Picture> During(pc::Nanos first, pc::Nanos every, pc::Nanos span,
                                  const std::function<void()>& run) {
    std::vector<pc::Picture> out;
    for (pc::Nanos t = clock.Now() + first; t < clock.Now() + span; t += every) {
      clock.Schedule(t, [&] { out.push_back(machine->Snapshot()); });
    }
    run();
    return out;
  }
};

// A scenario: a picture the terminal starts from, then the frames whose bytes are measured.
struct Scenario {
  pc::Picture start;
  std::vector<pc::Picture> frames;
};

std::map<std::string, Scenario> Scenarios() {
  std::map<std::string, Scenario> s;
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    s["first_paint"] = {{}, {stage.machine->Snapshot()}};
    // A cleared terminal: blank on black everywhere.
    for (auto& cell : s["first_paint"].start.cells) cell = {' ', 0x07, {}, {}, false};
  }
  {
    Stage stage;
    stage.Decode(assets::CoderFormScreen, 1);
    // The first answer's cursor (overwrite shape, scan lines 13..14 of 16), then one character
    // typed there in the field's colours (cyan on black) and the cursor one cell on.
    constexpr int kRow = 1, kColumn = 35;
    pc::Picture before = stage.machine->Snapshot();
    before.cursor = {true, true, kColumn, kRow, 13, 14};
    stage.machine->Mem().Write8(pc::kColourText + kRow * 160 + kColumn * 2, 'A');
    stage.machine->Mem().Write8(pc::kColourText + kRow * 160 + kColumn * 2 + 1, 0x03);
    pc::Picture after = stage.machine->Snapshot();
    after.cursor = {true, true, kColumn + 1, kRow, 13, 14};
    s["one_cell"] = {before, {after}};
  }
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    const pc::Picture menu = stage.machine->Snapshot();
    s["form_open"] = {menu,
                      stage.During(kFrame, kFrame,
                                   2 * 82 * screen::kSlideStepMilliseconds * pc::kMillisecond, [&] {
                                     stage.transitions.SlideOut();
                                     stage.Decode(assets::CoderFormScreen, 26);
                                     stage.transitions.SlideIn();
                                   })};
  }
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    stage.palette.CapturePalette();
    const pc::Picture menu = stage.machine->Snapshot();
    s["fade_frame"] = {menu, stage.During(kFrame, kFrame, 64 * 5 * pc::kMillisecond,
                                          [&] { stage.palette.FadeOut(5); })};
  }
  return s;
}

const std::map<std::string, Scenario>& AllScenarios() {
  static const auto* scenarios = new std::map<std::string, Scenario>(Scenarios());
  return *scenarios;
}

uint8_t Glyph(uint8_t c) { return c == 0 || c == 0xFF ? uint8_t{' '} : c; }

// The same on this terminal: the same glyph in the same colours as the terminal shows them (in
// 256 colours, neighbouring fade levels often map to one palette entry); a blank's ink is unseen.
bool SameLook(const pc::PictureCell& a, bool aVisible, const pc::PictureCell& b, bool bVisible,
              const host::terminal::ColourMapper& colours) {
  if (Glyph(a.character) != Glyph(b.character)) return false;
  bool shown = false;
  const host::terminal::Pen pa = colours.Map(a.Ink(aVisible), a.background, shown);
  const host::terminal::Pen pb = colours.Map(b.Ink(bVisible), b.background, shown);
  return pa.paper == pb.paper && (Glyph(a.character) == ' ' || pa.ink == pb.ink);
}

size_t GlyphFloor(const pc::Picture& before, const pc::Picture& after,
                  const host::terminal::GlyphTable& glyphs,
                  const host::terminal::ColourMapper& colours) {
  size_t total = 0;
  for (int y = 0; y < pc::Picture::kRows; ++y) {
    size_t best = SIZE_MAX;
    // A display frame carries up to four slide steps: rows move up to four columns.
    for (int shift = -4; shift <= 4; ++shift) {
      size_t row = 0;
      for (int x = 0; x < pc::Picture::kColumns; ++x) {
        const int from = x - shift;
        const pc::PictureCell& now = after.At(x, y);
        if (from >= 0 && from < pc::Picture::kColumns &&
            SameLook(before.At(from, y), before.blinkVisible, now, after.blinkVisible, colours)) {
          continue;
        }
        row += glyphs.Length(Glyph(now.character));
      }
      best = std::min(best, row);
    }
    total += best;
  }
  return total;
}

// The VGA colour order (blue = 1) as the ANSI order (red = 1): bits 0 and 2 swap.
int AnsiIndex(int vga) { return (vga & 0x0A) | ((vga & 1) << 2) | ((vga & 4) >> 2); }

std::vector<tools::ptyharness::ReferenceCell> ReferenceCells(const pc::Picture& p, bool sixteen) {
  std::vector<tools::ptyharness::ReferenceCell> cells;
  cells.reserve(80 * 25);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const pc::PictureCell& c = p.At(x, y);
      const bool blank = c.character == 0 || c.character == 0xFF;
      const pc::Rgb ink = c.Ink(p.blinkVisible);
      cells.push_back({blank ? U' ' : pc::Cp437ToUnicode(c.character),
                       sixteen ? AnsiIndex(host::terminal::Nearest16(ink, 16))
                               : host::terminal::Nearest256(ink),
                       sixteen ? AnsiIndex(host::terminal::Nearest16(c.background, 16))
                               : host::terminal::Nearest256(c.background)});
    }
  }
  return cells;
}

// Mean bytes per measured frame of a scenario for one renderer.
using Drawer = std::function<void(const pc::Picture&)>;

void ReportBytes(benchmark::State& state, const Scenario& scenario, PtyCounter& pty,
                 const Drawer& draw, bool fromStart) {
  if (fromStart) pty.Frame([&] { draw(scenario.start); });
  size_t total = 0;
  for (const pc::Picture& p : scenario.frames) total += pty.Frame([&] { draw(p); });
  state.counters["bytes"] =
      static_cast<double>(total) / static_cast<double>(std::max<size_t>(1, scenario.frames.size()));
  state.counters["frames"] = static_cast<double>(scenario.frames.size());
}

void BytesOurs(benchmark::State& state, const std::string& name, ColourMode mode) {
  const Scenario& scenario = AllScenarios().at(name);
  for (auto _ : state) {
    PtyCounter pty;
    host::terminal::RendererOptions options;
    options.colours = mode;
    Renderer renderer(options);
    std::string out;
    ReportBytes(
        state, scenario, pty,
        [&](const pc::Picture& p) {
          out.clear();
          renderer.Render(p, out);
          (void)!write(pty.Fd(), out.data(), out.size());
        },
        name != "first_paint");
    size_t least = 0;
    const pc::Picture* previous = &scenario.start;
    for (const pc::Picture& frame : scenario.frames) {
      least += GlyphFloor(*previous, frame, renderer.Glyphs(), renderer.Colours());
      previous = &frame;
    }
    state.counters["floor"] = static_cast<double>(least) /
                              static_cast<double>(std::max<size_t>(1, scenario.frames.size()));
  }
}

void BytesNcurses(benchmark::State& state, const std::string& name, bool sixteen) {
  const Scenario& scenario = AllScenarios().at(name);
  for (auto _ : state) {
    PtyCounter pty;
    std::unique_ptr<tools::ptyharness::NcursesReference> curses;
    pty.Frame([&] {
      curses = std::make_unique<tools::ptyharness::NcursesReference>(pty.Fd(), "xterm-256color");
    });
    ReportBytes(
        state, scenario, pty,
        [&](const pc::Picture& p) { curses->Draw(ReferenceCells(p, sixteen)); },
        name != "first_paint");
    pty.Frame([&] { curses.reset(); });
  }
}

// One full frame each, for callgrind: the renderer from an unknown terminal (clear and paint
// everything), ncurses told the screen is garbage (clearok) and given every cell.
__attribute__((noinline)) void OursFullFrame(Renderer& renderer, const pc::Picture& p,
                                             std::string& out) {
  out.clear();
  renderer.Invalidate();
  renderer.Render(p, out);
}

__attribute__((noinline)) void NcursesFullFrame(
    tools::ptyharness::NcursesReference& curses,
    const std::vector<tools::ptyharness::ReferenceCell>& cells) {
  curses.ClearOk();
  curses.Draw(cells);
}

void BM_FullFrameOurs(benchmark::State& state) {
  const pc::Picture& menu = AllScenarios().at("first_paint").frames[0];
  PtyCounter pty;
  host::terminal::RendererOptions options;
  options.colours = ColourMode::Indexed256;
  Renderer renderer(options);
  std::string out;
  for (auto _ : state) {
    OursFullFrame(renderer, menu, out);
    pty.Frame([&] { (void)!write(pty.Fd(), out.data(), out.size()); });
  }
}

void BM_FullFrameNcurses(benchmark::State& state) {
  const auto cells = ReferenceCells(AllScenarios().at("first_paint").frames[0], false);
  PtyCounter pty;
  std::unique_ptr<tools::ptyharness::NcursesReference> curses;
  pty.Frame([&] {
    curses = std::make_unique<tools::ptyharness::NcursesReference>(pty.Fd(), "xterm-256color");
  });
  for (auto _ : state) {
    pty.Frame([&] { NcursesFullFrame(*curses, cells); });
  }
  pty.Frame([&] { curses.reset(); });
}

// The renderer's time alone: a full repaint and a one-cell change, into memory.
void BM_RenderTime(benchmark::State& state, const std::string& name) {
  const Scenario& scenario = AllScenarios().at(name);
  host::terminal::RendererOptions options;
  options.colours = ColourMode::Indexed256;
  Renderer renderer(options);
  std::string out;
  out.reserve(65536);
  for (auto _ : state) {
    if (name == "first_paint") {
      renderer.Invalidate();
    } else {
      out.clear();
      renderer.Render(scenario.start, out);
    }
    out.clear();
    renderer.Render(scenario.frames[0], out);
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  const std::pair<const char*, ColourMode> modes[] = {{"24bit", ColourMode::TrueColour},
                                                      {"256", ColourMode::Indexed256},
                                                      {"16", ColourMode::Ansi16}};
  for (const char* name : {"first_paint", "one_cell", "form_open", "fade_frame"}) {
    for (const auto& [label, mode] : modes) {
      benchmark::RegisterBenchmark((std::string("BM_Bytes/") + name + "/ours_" + label).c_str(),
                                   [name = std::string(name), mode = mode](benchmark::State& s) {
                                     BytesOurs(s, name, mode);
                                   })
          ->Iterations(1);
    }
    for (const bool sixteen : {false, true}) {
      benchmark::RegisterBenchmark(
          (std::string("BM_Bytes/") + name + (sixteen ? "/ncurses_16" : "/ncurses_256")).c_str(),
          [name = std::string(name), sixteen](benchmark::State& s) {
            BytesNcurses(s, name, sixteen);
          })
          ->Iterations(1);
    }
  }
  // A fixed count, so that callgrind totals divide into per-frame figures.
  benchmark::RegisterBenchmark("BM_FullFrameOurs", BM_FullFrameOurs)->Iterations(20);
  benchmark::RegisterBenchmark("BM_FullFrameNcurses", BM_FullFrameNcurses)->Iterations(20);
  for (const char* name : {"first_paint", "one_cell"}) {
    benchmark::RegisterBenchmark(
        (std::string("BM_RenderTime/") + name).c_str(),
        [name = std::string(name)](benchmark::State& s) { BM_RenderTime(s, name); });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
