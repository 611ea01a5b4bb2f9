#include "host/window/sdl_window.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <iostream>
#include <stdexcept>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "host/picture/png_writer.h"
#include "host/window/window_layout.h"
#include "pc/machine.h"

namespace host::window {

namespace {

constexpr pc::Nanos kMillisecond = pc::kMillisecond;
// Below this much time left, a wait sleeps by the clock instead of in SDL's event wait, whose
// timeout counts whole milliseconds: the retrace the program polls for lasts 64 microseconds.
constexpr pc::Nanos kPreciseBelow = 3 * kMillisecond;
// The last stretch of a precise sleep is spent polling the clock: the kernel's sleep overshoots.
constexpr pc::Nanos kSpin = 50'000;
constexpr int kMinimumWidth = 320, kMinimumHeight = 200;
constexpr int kFallbackScreenWidth = 1280, kFallbackScreenHeight = 800;
// The pointer's travel across the picture in mickeys: 80 columns of 8, 25 rows of 16.
constexpr double kMickeysAcross = 640.0, kMickeysDown = 400.0;

std::runtime_error SdlError(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

SdlWindow::SdlWindow(const WindowOptions& options, const picture::VgaFont& font)
    : options_(options), renderer_(font), start_(std::chrono::steady_clock::now()) {
#ifdef __linux__
  // Precise short sleeps: the default 50 microseconds of timer slack is most of a retrace.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // The window's surface is the display server's shared memory, not a texture: left to itself
  // SDL opens a trial OpenGL context to decide, which costs the start-up a tenth of a second or
  // more and leaves a software rasteriser's threads behind where there is no GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  SDL_Rect usable{0, 0, kFallbackScreenWidth, kFallbackScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    usable = {0, 0, kFallbackScreenWidth, kFallbackScreenHeight};
  }
  int width = 0, height = 0;
  DefaultWindowSize(720, 400, options_.aspect43, usable.w * 9 / 10, usable.h * 9 / 10, width,
                    height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Quorvelin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
  if (!window_) throw SdlError("cannot open a window");
  fullscreen_ = options_.fullscreen;
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  if (!SDL_GetWindowSurface(window_)) {
    const auto error = SdlError("cannot draw in the window");
    SDL_DestroyWindow(window_);
    throw error;
  }
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  // Drawn at the first wait, together with the window's first events (shown, exposed).
  redrawWanted_ = true;
}

SdlWindow::~SdlWindow() {
  if (canvas_) SDL_FreeSurface(canvas_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::Attach(pc::Machine& machine) {
  input_ = std::make_unique<WindowInput>(machine, options_.mouse);
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SetMotionScale(
        ComputeLayout(surface->w, surface->h, 720, 400, options_.aspect43, options_.smoothScaling),
        surface->w, surface->h);
  }
}

pc::Nanos SdlWindow::Now() {
  return static_cast<pc::Nanos>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count());
}

bool SdlWindow::HandleOne(const SDL_Event& event) {
  WindowInput::Action action = WindowInput::Action::None;
  if (input_) {
    action = input_->Handle(event);
  } else if (event.type == SDL_QUIT ||
             (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    action = WindowInput::Action::Close;
  }
  switch (action) {
    case WindowInput::Action::Delivered:
      return true;
    case WindowInput::Action::ToggleFullscreen:
      ToggleFullscreen();
      return false;
    case WindowInput::Action::Screenshot:
      TakeScreenshot();
      return false;
    case WindowInput::Action::Redraw:
      redrawWanted_ = true;  // once for all the events queued
      return false;
    case WindowInput::Action::Close:
      closed_ = true;
      closeCode_ = 0;
      throw pc::Shutdown("window closed", 0);
    case WindowInput::Action::None:
      return false;
  }
  return false;
}

bool SdlWindow::HandleQueued() {
  // Once closed, every wait ends the run again: the program may wait once more on its way out.
  if (closed_) throw pc::Shutdown("window closed", closeCode_);
  if (const int signal = signals_ ? signals_->Received() : 0) {
    closed_ = true;
    closeCode_ = 128 + signal;
    throw pc::Shutdown("ended by a signal", closeCode_);
  }
  bool input = false;
  SDL_Event event;
  while (SDL_PollEvent(&event)) input = HandleOne(event) || input;
  if (redrawWanted_) Draw();
  return input;
}

void SdlWindow::SleepPrecisely(pc::Nanos until) {
  const pc::Nanos now = Now();
  if (until > now + kSpin)
    std::this_thread::sleep_for(std::chrono::nanoseconds(until - now - kSpin));
  while (Now() < until) std::this_thread::yield();
}

bool SdlWindow::Wait(pc::Nanos until, bool precise) {
  if (HandleQueued()) return true;
  for (;;) {
    const pc::Nanos now = Now();
    if (now >= until) return false;
    const pc::Nanos left = until - now;
    if (precise && left < kPreciseBelow) {
      SleepPrecisely(until);
      return HandleQueued();
    }
    // SDL's wait sleeps in the video driver's event wait: no polling while nothing happens. A
    // precise wait ends it early and sleeps the rest by the clock; any other wait sleeps a whole
    // millisecond more than it needs, so that it wakes once, past `until`.
    const pc::Nanos sleepMs =
        precise ? (left - 2 * kMillisecond) / kMillisecond : left / kMillisecond + 1;
    const int timeout =
        until == pc::kForever ? -1 : static_cast<int>(std::min<pc::Nanos>(sleepMs, INT_MAX / 2));
    if (SDL_WaitEventTimeout(nullptr, timeout) && HandleQueued()) return true;
  }
}

void SdlWindow::Present(const pc::Picture& picture) {
  if (!previousPicture_ || !picture::SameView(*previousPicture_, picture)) {
    renderer_.Render(picture, previous_);
    previousChange_ = ChangedArea(image_, previous_);
    previousPicture_ = picture;
  }
  std::swap(image_, previous_);
  std::swap(shownPicture_, previousPicture_);
  ++presented_;
  Draw(previousChange_);
}

void SdlWindow::SetMotionScale(const WindowLayout& layout, int pixelsWide, int pixelsHigh) {
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  if (input_ && windowWidth > 0 && windowHeight > 0) {
    // Mouse motion arrives in window points, which are pixels unless the display is high-DPI.
    input_->SetMotionScale(kMickeysAcross / layout.width * pixelsWide / windowWidth,
                           kMickeysDown / layout.height * pixelsHigh / windowHeight);
  }
}

void SdlWindow::ReportDrawError() {
  // Once: every frame would fail the same way.
  if (drawErrorReported_) return;
  drawErrorReported_ = true;
  std::cerr << "quorvelin: " << SdlError("cannot draw in the window").what() << "\n";
}

void SdlWindow::Draw(std::optional<Area> changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    ReportDrawError();
    return;
  }
  const SDL_PixelFormat& format = *surface->format;
  const bool direct = format.BytesPerPixel == 4 && format.Rmask == 0x00FF0000u &&
                      format.Gmask == 0x0000FF00u && format.Bmask == 0x000000FFu;
  if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
    if (canvas_) SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    changed.reset();
  }
  if (!direct && !canvas_) {
    canvas_ =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas_) {
      ReportDrawError();
      return;
    }
    SDL_SetSurfaceBlendMode(canvas_, SDL_BLENDMODE_NONE);
  }
  SDL_Surface* canvas = direct ? surface : canvas_;

  const int frameWidth = image_.width > 0 ? image_.width : 720;
  const int frameHeight = image_.height > 0 ? image_.height : 400;
  const WindowLayout layout = ComputeLayout(surface->w, surface->h, frameWidth, frameHeight,
                                            options_.aspect43, options_.smoothScaling);
  if (layout_ != layout) {
    scaler_.Configure(layout, frameWidth, frameHeight);
    layout_ = layout;
    changed.reset();
  }
  SetMotionScale(layout, surface->w, surface->h);
  if (redrawWanted_) changed.reset();
  if (!changed) redrawWanted_ = false;

  const bool hasFrame = !image_.pixels.empty();
  Area area =
      changed && hasFrame ? scaler_.Affected(*changed) : Area{0, 0, layout.width, layout.height};
  if (changed && area.Empty()) return;
  if (!changed) SDL_FillRect(canvas, nullptr, 0);
  if (hasFrame) {
    if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
    const int pitch = canvas->pitch / static_cast<int>(sizeof(uint32_t));
    uint32_t* corner = static_cast<uint32_t*>(canvas->pixels) +
                       static_cast<ptrdiff_t>(layout.y) * pitch + layout.x;
    scaler_.Scale(image_, area, corner, pitch);
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
  }
  SDL_Rect rect = changed ? SDL_Rect{layout.x + area.x, layout.y + area.y, area.width, area.height}
                          : SDL_Rect{0, 0, surface->w, surface->h};
  if (!direct) SDL_BlitSurface(canvas_, &rect, surface, &rect);
  SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

std::optional<std::filesystem::path> SdlWindow::TakeScreenshot() {
  if (image_.pixels.empty()) {
    std::cerr << "quorvelin: no frame to take a screenshot of yet\n";
    return std::nullopt;
  }
  try {
    const auto path = picture::SaveScreenshot(
        image_, options_.screenshotDir.value_or(std::filesystem::current_path()));
    std::cerr << "quorvelin: screenshot written to " << path.string() << "\n";
    return path;
  } catch (const std::exception& e) {
    std::cerr << "quorvelin: " << e.what() << "\n";
    return std::nullopt;
  }
}

void SdlWindow::ToggleFullscreen() {
  const bool on = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::cerr << "quorvelin: " << SdlError("cannot switch fullscreen").what() << "\n";
    return;
  }
  fullscreen_ = on;
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  Draw();
}

}  // namespace host::window
