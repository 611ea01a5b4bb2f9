#pragma once
// The window front end: the program on the virtual PC in an SDL2 window that shows the machine
// as a VGA monitor did, with the keyboard and mouse as the PC's.
//
//   host::window::WindowOptions options;
//   return host::window::RunInWindow(options, [](pc::Machine& m) { return app::Run(m); });

#include <filesystem>
#include <functional>
#include <optional>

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

// Runs `program` on a fresh machine whose clock is the real one and whose screen is the window.
// Returns the program's exit code; 0 when the user closed the window (the program receives
// pc::Shutdown from its next wait and ends through its own clean-up). Returns 1, after a message
// on stderr, when the font cannot be read or no window can be opened. SDL's video subsystem is
// started and stopped here; other subsystems (audio) are left alone.
int RunInWindow(const WindowOptions& options, const std::function<int(pc::Machine&)>& program,
                pc::MachineOptions machineOptions = {});

}  // namespace host::window
