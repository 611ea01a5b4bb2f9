#include "host/window/sdl_window.h"

#include <algorithm>
#include <climits>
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
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // the machine's clock paces the frames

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
  sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer_) {
    SDL_DestroyWindow(window_);
    throw SdlError("cannot draw in the window");
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
    targetsSupported_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  }
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  Draw();
}

SdlWindow::~SdlWindow() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (frameTexture_) SDL_DestroyTexture(frameTexture_);
  SDL_DestroyRenderer(sdlRenderer_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::Attach(pc::Machine& machine) {
  input_ = std::make_unique<WindowInput>(machine, options_.mouse);
  Draw();  // sets the input's motion scale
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
      Draw();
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
  return input;
}

void SdlWindow::SleepPrecisely(pc::Nanos until) {
  const pc::Nanos now = Now();
  if (until > now + kSpin)
    std::this_thread::sleep_for(std::chrono::nanoseconds(until - now - kSpin));
  while (Now() < until) std::this_thread::yield();
}

bool SdlWindow::Wait(pc::Nanos until) {
  if (HandleQueued()) return true;
  for (;;) {
    const pc::Nanos now = Now();
    if (now >= until) return false;
    const pc::Nanos left = until - now;
    if (left < kPreciseBelow) {
      SleepPrecisely(until);
      return HandleQueued();
    }
    // SDL's wait sleeps in the video driver's event wait: no polling while nothing happens.
    const pc::Nanos sleepMs = (left - 2 * kMillisecond) / kMillisecond;
    const int timeout =
        until == pc::kForever ? -1 : static_cast<int>(std::min<pc::Nanos>(sleepMs, INT_MAX / 2));
    if (SDL_WaitEventTimeout(nullptr, timeout) && HandleQueued()) return true;
  }
}

void SdlWindow::Present(const pc::Picture& picture) {
  renderer_.Render(picture, image_);
  int textureWidth = 0, textureHeight = 0;
  if (frameTexture_)
    SDL_QueryTexture(frameTexture_, nullptr, nullptr, &textureWidth, &textureHeight);
  if (!frameTexture_ || textureWidth != image_.width || textureHeight != image_.height) {
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    frameTexture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, image_.width, image_.height);
    if (!frameTexture_) {
      std::cerr << "quorvelin: " << SdlError("cannot make the frame texture").what() << "\n";
      return;
    }
  }
  SDL_UpdateTexture(frameTexture_, nullptr, image_.pixels.data(),
                    image_.width * static_cast<int>(sizeof(uint32_t)));
  ++presented_;
  Draw();
}

void SdlWindow::Draw() {
  int outWidth = 0, outHeight = 0, windowWidth = 0, windowHeight = 0;
  SDL_GetRendererOutputSize(sdlRenderer_, &outWidth, &outHeight);
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
  SDL_RenderClear(sdlRenderer_);
  const int frameWidth = image_.width > 0 ? image_.width : 720;
  const int frameHeight = image_.height > 0 ? image_.height : 400;
  WindowLayout layout = ComputeLayout(outWidth, outHeight, frameWidth, frameHeight,
                                      options_.aspect43, options_.smoothScaling);
  if (!targetsSupported_ && (layout.prescaleX > 1 || layout.prescaleY > 1)) {
    layout.prescaleX = layout.prescaleY = 1;
    layout.linear = true;
  }
  if (input_ && windowWidth > 0 && windowHeight > 0) {
    // Mouse motion arrives in window points, which are pixels unless the display is high-DPI.
    input_->SetMotionScale(kMickeysAcross / layout.width * outWidth / windowWidth,
                           kMickeysDown / layout.height * outHeight / windowHeight);
  }
  if (frameTexture_) {
    const SDL_Rect to{layout.x, layout.y, layout.width, layout.height};
    if (layout.prescaleX == 1 && layout.prescaleY == 1) {
      SDL_SetTextureScaleMode(frameTexture_,
                              layout.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      SDL_RenderCopy(sdlRenderer_, frameTexture_, nullptr, &to);
    } else {
      const int width = frameWidth * layout.prescaleX;
      const int height = frameHeight * layout.prescaleY;
      if (!prescaled_ || prescaledWidth_ != width || prescaledHeight_ != height) {
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        prescaled_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width, height);
        prescaledWidth_ = width;
        prescaledHeight_ = height;
      }
      if (prescaled_) {
        SDL_SetRenderTarget(sdlRenderer_, prescaled_);
        SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
        SDL_RenderCopy(sdlRenderer_, frameTexture_, nullptr, nullptr);
        SDL_SetRenderTarget(sdlRenderer_, nullptr);
        SDL_SetTextureScaleMode(prescaled_,
                                layout.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopy(sdlRenderer_, prescaled_, nullptr, &to);
      }
    }
  }
  SDL_RenderPresent(sdlRenderer_);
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
