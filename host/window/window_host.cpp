#include "host/window/window_host.h"

#include <SDL.h>

#include <iostream>
#include <memory>

#include "host/picture/font.h"
#include "host/window/sdl_window.h"
#include "host/window/window_clock.h"

namespace host::window {

int RunInWindow(const WindowOptions& options, const std::function<int(pc::Machine&)>& program,
                pc::MachineOptions machineOptions) {
  std::optional<picture::VgaFont> font;
  try {
    font = picture::VgaFont::Load(options.fontPath.value_or(picture::VgaFont::DefaultPath()));
  } catch (const picture::FontError& e) {
    std::cerr << "quorvelin: " << e.what() << "\n";
    return 1;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::cerr << "quorvelin: cannot start SDL's video: " << SDL_GetError() << "\n";
    return 1;
  }
  int exitCode = 0;
  {
    std::unique_ptr<SdlWindow> window;
    try {
      window = std::make_unique<SdlWindow>(options, *font);
    } catch (const std::exception& e) {
      std::cerr << "quorvelin: " << e.what() << "\n";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return 1;
    }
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
