// The program on a web page: the page (web_library.js, index.html) calls main with the site's
// quorvelin.toml and the address's parameters, then delivers keys, mouse and audio requests
// through the quorvelin_* exports below while the program waits.
//
//   main(argc, argv): argv[1] is "-" (the site has no quorvelin.toml) or "=" followed by the
//   file's text; the rest are the address's parameters as "name=value". The page has no file
//   system: the program's drive is in memory (pc::MemoryVolume).

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "app/quorvelin.h"
#include "host/web/web_audio.h"
#include "host/web/web_files.h"
#include "host/web/web_input.h"
#include "host/web/web_page.h"
#include "host/web/web_port.h"
#include "host/web/web_screen.h"
#include "host/web/web_settings.h"
#include "host/window/window_layout.h"
#include "pc/keyboard_map.h"

namespace {

// Everything one page runs: the machine on the window front end's clock, with the page as its
// screen, keyboard, mouse and sound card.
struct WebHost {
  explicit WebHost(const app::Settings& settings)
      : port(
            screen, [this] { files.Offer(); }, [this] { return machine.Snapshot(); }),
        clock(port),
        machine(clock, MachineOptionsForPage(*this)),
        input(machine, true),
        audio(machine),
        files(*drive),
        settings(settings) {
    clock.Attach(machine);
  }

  static pc::MachineOptions MachineOptionsForPage(WebHost& host) {
    pc::MachineOptions options;
    options.volume = host.drive;
    // Called only while the program runs, when every member is constructed.
    options.hooks.dos.renamed = [&host](std::string_view name) { host.files.Renamed(name); };
    return options;
  }

  // Before the machine, which shares it, and the files, which read it.
  std::shared_ptr<pc::MemoryVolume> drive =
      std::make_shared<pc::MemoryVolume>(pc::kDefaultDriveBytes);
  host::web::WebScreen screen;
  host::web::WebPort port;
  host::window::WindowClock clock;
  pc::Machine machine;
  host::web::WebInput input;
  host::web::WebAudioOutput audio;
  host::web::WebFiles files;
  app::Settings settings;
};

}  // namespace

extern "C" {

// A keydown, decided at once (host/web/web_input.h): 0 the browser keeps it, 1 a key and 2 a
// character for the program, 3 a character left out. Called directly, never through ccall: while
// the program waits its answer would be a Promise. `modifiers`: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta.
EMSCRIPTEN_KEEPALIVE int quorvelin_key(WebHost* host, const char* code, const char* key,
                                       int modifiers) {
  const host::web::KeyUse use =
      host->input.KeyDown({code, key, (modifiers & 1) != 0, (modifiers & 2) != 0,
                           (modifiers & 4) != 0, (modifiers & 8) != 0});
  if (use == host::web::KeyUse::Key || use == host::web::KeyUse::Character) {
    host->port.InputDelivered();
  }
  return static_cast<int>(use);
}

// Text to type (a paste, a drop, the on-screen keyboard), queued; returns how many characters
// were left out. The page then feeds the queue (quorvelin_feed).
EMSCRIPTEN_KEEPALIVE int quorvelin_type(WebHost* host, const char* utf8) {
  return host->input.Type(utf8);
}

// A key of the page's key bar by its name ("Esc", "F10", "Ctrl-S", "1"), queued behind any text.
EMSCRIPTEN_KEEPALIVE int quorvelin_key_bar(WebHost* host, const char* name) {
  const auto key = pc::KeyByName(name);
  if (key) host->input.Queue(*key);
  return key ? 1 : 0;
}

// The next queued keystroke into the keyboard buffer once the program has read the one before:
// 1 when one went (the program is then woken).
EMSCRIPTEN_KEEPALIVE int quorvelin_feed(WebHost* host) {
  if (!host->input.Feed()) return 0;
  host->port.InputDelivered();
  return 1;
}

EMSCRIPTEN_KEEPALIVE int quorvelin_mouse_motion(WebHost* host, double dx, double dy,
                                                double shownWidth, double shownHeight) {
  const bool moved = host->input.Motion(dx, dy, shownWidth, shownHeight);
  if (moved) host->port.InputDelivered();
  return moved;
}

EMSCRIPTEN_KEEPALIVE int quorvelin_mouse_buttons(WebHost* host, unsigned buttons) {
  const bool changed = host->input.Buttons(buttons);
  if (changed) host->port.InputDelivered();
  return changed;
}

EMSCRIPTEN_KEEPALIVE void quorvelin_focus_lost(WebHost* host) {
  if (host->input.FocusLost()) host->port.InputDelivered();
}

// Leaves `bytes` free on the program's drive from now on. For the page's tests of a full drive.
EMSCRIPTEN_KEEPALIVE void quorvelin_drive_free(WebHost* host, double bytes) {
  host->drive->LeaveFree(static_cast<int64_t>(bytes));
}

// The frame presented last, unscaled (WebScreen::FramePixels): width and height into `size`.
// Valid until the program next runs. For the page's tests.
EMSCRIPTEN_KEEPALIVE const uint32_t* quorvelin_frame(WebHost* host, int* size) {
  return host->screen.FramePixels(size[0], size[1]);
}

// Whether keys wait in the BIOS buffer, not yet read by the program.
EMSCRIPTEN_KEEPALIVE int quorvelin_keys_waiting(WebHost* host) {
  return host->machine.Keys().Empty() ? 0 : 1;
}

// The picture of the frame on the canvas, as host/web/picture_bytes.h lays it out; its length
// into `length`. Valid until the next call. For the page's tests.
EMSCRIPTEN_KEEPALIVE const uint8_t* quorvelin_picture(WebHost* host, int* length) {
  const std::vector<uint8_t>& bytes = host->screen.PictureBytes();
  *length = static_cast<int>(bytes.size());
  return bytes.data();
}

EMSCRIPTEN_KEEPALIVE const float* quorvelin_audio_render(WebHost* host, int count) {
  return host->audio.Render(static_cast<size_t>(count > 0 ? count : 0));
}

// The screen's characters as 25 lines, for the page's tests. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvelin_text(WebHost* host) {
  return host->screen.Text().c_str();
}

// What the live region reads of the screen since the last call (host/web/screen_reading.h):
// the page asks once the screen has been still for a moment. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvelin_reading(WebHost* host) {
  return host->screen.Reading().c_str();
}

// Where the canvas goes in a box of the page, in device pixels: x, y, width, height into `out`.
// The frame is scaled to that size from now on and handed over again, whole.
EMSCRIPTEN_KEEPALIVE void quorvelin_canvas_layout(WebHost* host, int boxWidth, int boxHeight,
                                                  int aspect43, int* out) {
  const auto l = host->screen.LayOut(boxWidth, boxHeight, aspect43 != 0);
  const int values[] = {l.x, l.y, l.width, l.height};
  std::copy(std::begin(values), std::end(values), out);
}

// The window front end's layout for a frame in a box of the page: x, y, width, height,
// prescaleX, prescaleY, linear into `out`.
EMSCRIPTEN_KEEPALIVE void quorvelin_layout(int boxWidth, int boxHeight, int frameWidth,
                                           int frameHeight, int aspect43, int* out) {
  const auto l = host::window::ComputeLayout(boxWidth, boxHeight, frameWidth, frameHeight,
                                             aspect43 != 0, false);
  const int values[] = {l.x, l.y, l.width, l.height, l.prescaleX, l.prescaleY, l.linear ? 1 : 0};
  std::copy(std::begin(values), std::end(values), out);
}

}  // extern "C"

int main(int argc, char** argv) {
  std::optional<std::string> configFile;
  if (argc > 1 && std::string_view(argv[1]).starts_with("=")) configFile = argv[1] + 1;
  std::vector<std::string> parameters(argv + std::min(argc, 2), argv + argc);

  // Errors name the site's file as the visitor knows it: "config file quorvelin.toml".
  host::web::PageSettings settings;
  if (auto error = host::web::ResolvePageSettings(configFile, parameters, "", settings)) {
    quorvelin_message(("quorvelin: " + *error).c_str());
    return app::kSettingsErrorExitCode;
  }
  quorvelin_set_submit_url(settings.submitUrl.c_str());
  std::string notes;
  for (const std::string& note : settings.notes) notes += (notes.empty() ? "" : "; ") + note;
  if (!notes.empty()) quorvelin_note(("quorvelin: " + notes).c_str());

  // On the heap: the machine's memory is larger than the page's stack.
  auto host = std::make_unique<WebHost>(settings.board);
  if (!settings.submitUrl.empty()) {
    host->settings.HandOver = [files = &host->files](std::string_view name) {
      return files->HandOver(name);
    };
  }
  quorvelin_attach(host.get());
  // The program catches its run-time errors and stops itself; nothing on the page throws.
  const app::RunResult result = app::RunQuorvelin(host->machine, host->settings);
  if (!result.unsavedApplication.empty()) {
    quorvelin_file_unsaved(result.unsavedFileName.c_str(),
                           reinterpret_cast<const uint8_t*>(result.unsavedApplication.data()),
                           result.unsavedApplication.size(), result.report.c_str());
  } else if (!result.report.empty()) {
    quorvelin_message(result.report.c_str());
  }
  const int exitCode = result.exitCode;
  quorvelin_attach(nullptr);
  host.reset();
  // After its first wait, main no longer returns to the page's caller (the stack was suspended
  // and resumed), so the end is reported explicitly.
  emscripten_force_exit(exitCode);
  return exitCode;
}
