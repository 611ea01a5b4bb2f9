// The window front end (--window): the program in an SDL2 window, from the plug-in.

#include "app/quorvelin.h"
#include "host/front_ends.h"
#include "host/option_rules.h"
#include "host/sdl/sdl_loader.h"
#include "host/window/window_host.h"

namespace host {

// CLI11 keeps references to the fields of `window` and fills them while it parses, so that object
// has to outlive the parse.
void AddWindowOptions(CLI::App& cli, WindowCommandLine& window) {
  auto* group = cli.add_option_group("Window", "the SDL2 window front end");
  group->add_flag("--window", window.chosen, "Show the program in a window, as a VGA monitor did");
  group->add_flag("--square-pixels", window.squarePixels,
                  "Show 720x400 with square pixels, not 4:3");
  group->add_flag("--smooth", window.smooth, "Smooth scaling instead of whole pixels");
  group->add_flag("--fullscreen", window.fullscreen, "Start in fullscreen (Alt-Enter toggles)");
  group
      ->add_option("--screenshot-dir", window.screenshotDir,
                   "Where Print Screen or Ctrl-Alt-P writes PNG screenshots")
      ->type_name("DIR")
      ->check(ExistingDirectory());
  group
      ->add_option("--font", window.fontFile,
                   "PSF font to draw with (default: console-data's 8x16)")
      ->type_name("FILE")
      ->check(ExistingFile());
}

int RunWindowFrontEnd(const CommandLine& line, Application& application,
                      const pc::MachineOptions& machine) {
  // The value from RunInWindow is returned unmapped below, so the build stops if the window's bad
  // font code and the program's settings error code ever differ.
  static_assert(window::kBadFontExitCode == app::kSettingsErrorExitCode);
  window::WindowOptions options;
  // Two switches are negative on the command line and are turned round here: squarePixels gives
  // aspect43 false, noMouse gives mouse false.
  options.aspect43 = !line.window.squarePixels;
  options.smoothScaling = line.window.smooth;
  options.fullscreen = line.window.fullscreen;
  options.mouse = !line.noMouse;
  // An empty string leaves the default of WindowOptions in place.
  if (!line.window.screenshotDir.empty()) options.screenshotDir = line.window.screenshotDir;
  if (!line.window.fontFile.empty()) options.fontPath = line.window.fontFile;
  std::string error;
  // std::ref hands over the caller's own Application instead of a copy. An empty result leads to
  // Refuse with the text in `error`.
  auto result = sdl::RunInWindow(options, std::ref(application), machine, error);
  if (!result) {
    Refuse(error);
    return window::kNoWindowExitCode;
  }
  return *result;
}

}  // namespace host
