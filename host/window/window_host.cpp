/*
 * Brings up the window front end in steps that can each fail with a message and an exit code:
 * font, video drivers, signals, SDL video, window. Only then is the clock made over the window and
 * the machine over the clock; the machine is attached to both before the program runs. Whether the
 * program returns or ends by pc::Shutdown, its exit code comes back after the window is gone and
 * SDL's video is stopped.
 */
#include "host/window/window_host.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "host/picture/font.h"
#include "host/window/sdl_window.h"
#include "host/window/window_clock.h"
#include "host/window/window_signals.h"

namespace host::window {

namespace {

// A variable set to an empty string counts as unset, so an empty DISPLAY does not select X11.
bool IsSet(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

std::optional<std::string> ChooseVideoDrivers(
    const std::function<std::optional<std::string>(const char*)>& getEnv, std::string& error) {
  if (IsSet(getEnv("SDL_VIDEODRIVER"))) return std::string();
  std::string drivers;
  if (IsSet(getEnv("DISPLAY"))) drivers = "x11";
  // With both displays set the list is "x11,wayland", and SDL tries the drivers in that order.
  if (IsSet(getEnv("WAYLAND_DISPLAY"))) drivers += drivers.empty() ? "wayland" : ",wayland";
  if (drivers.empty()) {
    error =
        "--window needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set "
        "(without --window the program runs in this terminal)";
    return std::nullopt;
  }
  return drivers;
}

int RunInWindow(const WindowOptions& options, const std::function<int(pc::Machine&)>& program,
                pc::MachineOptions machineOptions) {
  std::string error;
  // The font first: a font given that is there but cannot be read or is no font is the user's to
  // mend, whether or not there is a display. A missing one is the system's (console-data is not
  // installed; the command line has refused a --font that names nothing).
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.fontPath.value_or(picture::VgaFont::DefaultPath()));
  } catch (const picture::FontError& e) {
    std::error_code ec;
    // With an error_code, exists does not throw: a path that cannot be looked up counts as missing
    // and gives kNoWindowExitCode.
    const bool bad = options.fontPath && std::filesystem::exists(*options.fontPath, ec);
    std::cerr << "quorvelin: " << (bad ? "--font: " : "") << e.what() << "\n";
    return bad ? kBadFontExitCode : kNoWindowExitCode;
  }
  const auto drivers = ChooseVideoDrivers(
      [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) return std::string(value);
        return std::nullopt;
      },
      error);
  if (!drivers) {
    std::cerr << "quorvelin: " << error << "\n";
    return kNoWindowExitCode;
  }
  // Before SDL starts: its threads inherit the blocked signals, and its handlers stay out.
  std::optional<WindowSignals> signals;
  try {
    signals.emplace();
  } catch (const std::exception& e) {
    std::cerr << "quorvelin: " << e.what() << "\n";
    return kNoWindowExitCode;
  }
  // An empty list sets no hint, so SDL reads SDL_VIDEODRIVER itself.
  if (!drivers->empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::cerr << "quorvelin: cannot open the display";
    if (display && *display) std::cerr << " DISPLAY=" << display;
    if (wayland && *wayland) std::cerr << " WAYLAND_DISPLAY=" << wayland;
    std::cerr << " for --window: " << SDL_GetError() << "\n";
    return kNoWindowExitCode;
  }
  int exitCode = 0;
  {
    // Destruction runs in reverse: machine, clock, then window. Each refers to the one made before
    // it, and the block closes before SDL's video stops because the window still needs it.
    std::unique_ptr<SdlWindow> window;
    try {
      window = std::make_unique<SdlWindow>(options, *font);
    } catch (const std::exception& e) {
      std::cerr << "quorvelin: " << e.what() << "\n";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return kNoWindowExitCode;
    }
    window->WatchSignals(*signals);
    // This can only take the mouse away: machine options that already had none stay that way.
    if (!options.mouse) machineOptions.mouse = false;
    WindowClock clock(*window);
    pc::Machine machine(clock, machineOptions);
    window->Attach(machine);
    clock.Attach(machine);
    try {
      exitCode = program(machine);
    } catch (const pc::Shutdown& shutdown) {
      exitCode = shutdown.ExitCode();
    }
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return exitCode;
}

}  // namespace host::window
