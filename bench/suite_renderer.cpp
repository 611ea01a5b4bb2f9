// The terminal renderer's bytes per frame beside the least any renderer could send for the same
// change, measured on the same frames: the first paint of the main menu, one character typed
// into a form field, the steps of a form sliding in over the menu, and the steps of the menu
// fading out, in 256 colours and UTF-8 (the default).
//
// The least ("glyph floor"): the UTF-8 bytes of the glyphs of every cell whose look changed,
// nothing for cursor moves or colours; a row whose content moved one column sideways (a slide
// step) counts only the cells that differ after the move; cells a cleared terminal already shows
// (blank on black) count nothing in the first paint.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/screens.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/renderer.h"
#include "pc/machine.h"
#include "pc/vga/input_status.h"
#include "screen/cursor.h"
#include "screen/palette.h"
#include "screen/transitions.h"
#include "screen/uncrunch.h"

namespace {

// The machine with the program's own screen operations, to take pictures at chosen moments.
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
  void Decode(screen::CrunchedScreen s, uint8_t row) {
    screen::UncrunchScreen(machine->Mem(), s, row, 1, static_cast<uint16_t>(s.size()));
  }
  // A picture every `every` while `run` runs on the virtual clock, the first at `every` / 2.
  std::vector<pc::Picture> Every(pc::Nanos every, pc::Nanos span,
                                 const std::function<void()>& run) {
    std::vector<pc::Picture> out;
    for (pc::Nanos t = clock.Now() + every / 2; t < clock.Now() + span; t += every) {
      clock.Schedule(t, [&] { out.push_back(machine->Snapshot()); });
    }
    run();
    return out;
  }
};

struct Scenario {
  const char* name;
  pc::Picture start;  // what the terminal shows before the first measured frame
  bool fromCleared;   // the first frame paints an unknown terminal
  std::vector<pc::Picture> frames;
};

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    Scenario s{"first_paint", {}, true, {stage.machine->Snapshot()}};
    for (auto& cell : s.start.cells) cell = {' ', 0x07, {}, {}, false};
    all.push_back(s);
  }
  {
    Stage stage;
    stage.Decode(assets::CoderFormScreen, 1);
    const pc::Picture before = stage.machine->Snapshot();
    // A character typed into the first field, in the field's colours.
    stage.machine->Mem().Write8(pc::kColourText + 1 * 160 + 35 * 2, 'A');
    stage.machine->Mem().Write8(pc::kColourText + 1 * 160 + 35 * 2 + 1, 0x0B);
    all.push_back({"one_cell", before, false, {stage.machine->Snapshot()}});
  }
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    const pc::Picture menu = stage.machine->Snapshot();
    stage.Decode(assets::CoderFormScreen, 26);
    const pc::Nanos step = screen::kSlideStepMilliseconds * pc::kMillisecond;
    all.push_back({"slide_step", menu, false,
                   stage.Every(step, 80 * step, [&] { stage.transitions.SlideIn(); })});
  }
  {
    Stage stage;
    stage.Decode(assets::MainMenuScreen, 1);
    stage.palette.CapturePalette();
    const pc::Picture menu = stage.machine->Snapshot();
    all.push_back({"fade_step", menu, false,
                   stage.Every(5 * pc::kMillisecond, 64 * 5 * pc::kMillisecond,
                               [&] { stage.palette.FadeOut(5); })});
  }
  return all;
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
    for (int shift : {0, -1, 1}) {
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

void BM_RendererBytes(benchmark::State& state, const Scenario& scenario) {
  double bytes = 0, floor = 0;
  for (auto _ : state) {
    host::terminal::Renderer renderer;
    std::string out;
    if (!scenario.fromCleared) renderer.Render(scenario.start, out);
    size_t sent = 0, least = 0;
    const pc::Picture* previous = &scenario.start;
    for (const pc::Picture& frame : scenario.frames) {
      out.clear();
      renderer.Render(frame, out);
      sent += out.size();
      least += GlyphFloor(*previous, frame, renderer.Glyphs(), renderer.Colours());
      previous = &frame;
    }
    const double frames = static_cast<double>(scenario.frames.size());
    bytes = static_cast<double>(sent) / frames;
    floor = static_cast<double>(least) / frames;
  }
  state.counters["bytes"] = bytes;
  state.counters["floor"] = floor;
  state.counters["frames"] = static_cast<double>(scenario.frames.size());
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Scenario> scenarios = Scenarios();
  for (const Scenario& s : scenarios) {
    benchmark::RegisterBenchmark((std::string("BM_RendererBytes/") + s.name).c_str(),
                                 [&s](benchmark::State& state) { BM_RendererBytes(state, s); })
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
