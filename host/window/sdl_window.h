#pragma once
// The SDL2 window: presents frames scaled as the options ask, turns SDL events into the
// machine's input, sleeps precisely until the clock's next moment, and writes screenshots.
// Frames are scaled on the CPU into the window's own surface and only the part that changed is
// sent to the display server; no OpenGL context is made.

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/picture/text_renderer.h"
#include "host/window/frame_scaler.h"
#include "host/window/window_clock.h"
#include "host/window/window_host.h"
#include "host/window/window_input.h"
#include "host/window/window_signals.h"

namespace host::window {

class SdlWindow : public WindowPort {
 public:
  // Opens the window; SDL's video subsystem must be initialised. Throws std::runtime_error with
  // SDL's reason when no window or window surface can be made.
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
  bool Wait(pc::Nanos until, bool precise) override;
  void Present(const pc::Picture& picture) override;

  // The frame last presented (empty before the first).
  const picture::Image& Frame() const { return image_; }
  // Writes the frame last presented as a PNG; returns its path, or nullopt (with a message on
  // stderr) when there is no frame yet or the file cannot be written.
  std::optional<std::filesystem::path> TakeScreenshot();
  void ToggleFullscreen();
  uint64_t Presented() const { return presented_; }
  SDL_Window* Handle() const { return window_; }

 private:
  // Handles every queued event; true when one of them gave the machine input.
  bool HandleQueued();
  bool HandleOne(const SDL_Event& event);
  // Draws the frame's `changed` pixels into the window and sends what they touch to the display;
  // the whole window when not given (or when the window's size or layout changed).
  void Draw(std::optional<Area> changed = std::nullopt);
  // Mouse motion for `layout` in a window of `pixelsWide` x `pixelsHigh` pixels.
  void SetMotionScale(const WindowLayout& layout, int pixelsWide, int pixelsHigh);
  void SleepPrecisely(pc::Nanos until);
  void ReportDrawError();

  WindowOptions options_;
  picture::VgaTextRenderer renderer_;
  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  // Where frames are scaled to: the window's surface itself when it has 32-bit RGB pixels,
  // otherwise this surface of its size, converted into it by SDL's blit.
  SDL_Surface* canvas_ = nullptr;
  FrameScaler scaler_;
  std::optional<WindowLayout> layout_;  // what scaler_ is configured for
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  bool drawErrorReported_ = false;
  bool redrawWanted_ = false;  // the whole window is to be drawn again at the next wait
  bool fullscreen_ = false;
  bool closed_ = false;
  int closeCode_ = 0;  // the exit code every wait ends the run with once closed_
  const WindowSignals* signals_ = nullptr;
  picture::Image image_;
  // The frame presented before image_ and the picture it shows, and the pixels in which the two
  // frames differ: a blinking cursor alternates between two frames, and the one it goes back to
  // is taken from here instead of being rendered and compared again.
  picture::Image previous_;
  std::optional<pc::Picture> previousPicture_, shownPicture_;
  Area previousChange_;
  uint64_t presented_ = 0;
  std::unique_ptr<WindowInput> input_;
};

}  // namespace host::window
