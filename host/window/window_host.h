#pragma once
// The window front end: the program on the virtual PC in an SDL2 window that shows the machine
// as a VGA monitor did, with the keyboard and mouse as the PC's.
//
//   host::window::WindowOptions options;
//   return host::window::RunInWindow(options, [](pc::Machine& m) { return app::Run(m); });

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "pc/machine.h"

namespace host::window {

struct WindowOptions {
  bool aspect43 = true;        // show 720x400 at 4:3 as a monitor did; false: square pixels
  bool smoothScaling = false;  // bilinear scaling to any size; false: whole scan lines and dots
  bool fullscreen = false;     // start in fullscreen (Alt-Enter toggles)
  // Where the screenshot keys (Print Screen, Ctrl-Alt-P) write PNG files; the current directory
  // when not given.
  std::optional<std::filesystem::path> screenshotDir;
  bool mouse = true;  // pass the mouse to the machine's mouse driver; false: no driver
  // The PSF font to show; the console-data package's 8x16 VGA font when not given.
  std::optional<std::filesystem::path> fontPath;
};

// The exit code when there is no window to run in: no display, a display that cannot be opened,
// no default font, no SDL plug-in.
inline constexpr int kNoWindowExitCode = 69;
// The exit code for a --font that cannot be read or is no PSF font: a bad option value.
inline constexpr int kBadFontExitCode = 2;

// Which SDL video drivers may show the window, from the environment: `getEnv` looks a variable
// up (nullopt: unset). SDL_VIDEODRIVER, when set, is the user's own choice and is kept. Otherwise
// only drivers that show a picture are tried (X11 when DISPLAY is set, Wayland when
// WAYLAND_DISPLAY is): left to itself SDL falls back to an invisible off-screen driver and the
// program would run unseen. Returns the comma-separated list for SDL_HINT_VIDEODRIVER, empty to
// leave SDL_VIDEODRIVER in charge, or nullopt with `error` set when nothing can show a window.
std::optional<std::string> ChooseVideoDrivers(
    const std::function<std::optional<std::string>(const char*)>& getEnv, std::string& error);

// Runs `program` on a fresh machine whose clock is the real one and whose screen is the window.
// Returns the program's exit code; 0 when the user closed the window (the program receives
// pc::Shutdown from its next wait and ends through its own clean-up), 128 + n after a terminating
// signal n. Returns kBadFontExitCode, after a message on stderr, when the font given is there but
// cannot be read or is no font (before anything else is tried), kNoWindowExitCode when there is
// no display, the font is missing, the default font cannot be read or no window can be opened.
// SDL's video subsystem is started and stopped here; other subsystems (audio) are left alone.
int RunInWindow(const WindowOptions& options, const std::function<int(pc::Machine&)>& program,
                pc::MachineOptions machineOptions = {});

}  // namespace host::window
