#pragma once
// The SDL2 window: presents frames scaled as the options ask, turns SDL events into the
// machine's input, sleeps precisely until the clock's next moment, and writes screenshots.

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/picture/text_renderer.h"
#include "host/window/window_clock.h"
#include "host/window/window_host.h"
#include "host/window/window_input.h"
#include "host/window/window_signals.h"

namespace host::window {

class SdlWindow : public WindowPort {
 public:
  // Opens the window; SDL's video subsystem must be initialised. Throws std::runtime_error with
  // SDL's reason when no window or renderer can be made.
  SdlWindow(const WindowOptions& options, const picture::VgaFont& font);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Input goes to this machine from now on.
  void Attach(pc::Machine& machine);
  // A terminating signal recorded by `signals` ends the run at the next wait with 128 + its
  // number; `signals` must outlive the window's use.
  void WatchSignals(const WindowSignals& signals) { signals_ = &signals; }

  pc::Nanos Now() override;
  bool Wait(pc::Nanos until) override;
  void Present(const pc::Picture& picture) override;

  // The frame last presented (empty before the first).
  const picture::Image& Frame() const { return image_; }
  // Writes the frame last presented as a PNG; returns its path, or nullopt (with a message on
  // stderr) when there is no frame yet or the file cannot be written.
  std::optional<std::filesystem::path> TakeScreenshot();
  void ToggleFullscreen();
  uint64_t Presented() const { return presented_; }

 private:
  // Handles every queued event; true when one of them gave the machine input.
  bool HandleQueued();
  bool HandleOne(const SDL_Event& event);
  void Draw();
  void SleepPrecisely(pc::Nanos until);

  WindowOptions options_;
  picture::VgaTextRenderer renderer_;
  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  SDL_Texture* frameTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaledWidth_ = 0, prescaledHeight_ = 0;
  bool targetsSupported_ = false;
  bool fullscreen_ = false;
  bool closed_ = false;
  int closeCode_ = 0;  // the exit code every wait ends the run with once closed_
  const WindowSignals* signals_ = nullptr;
  picture::Image image_;
  uint64_t presented_ = 0;
  std::unique_ptr<WindowInput> input_;
};

}  // namespace host::window
