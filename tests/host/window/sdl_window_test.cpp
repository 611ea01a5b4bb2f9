// The whole front end in a real SDL window on SDL's dummy video driver: the program's keys,
// closing the window, screenshots of what was presented.

#include "host/window/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/window/frame_scaler.h"
#include "host/window/window_host.h"
#include "host/window/window_layout.h"
#include "pc/machine.h"
#include "tests/host/picture/test_support.h"
#include "tests/support/temp_directory.h"

namespace {

using host::window::RunInWindow;
using host::window::WindowOptions;

class SdlWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a display the tests use SDL's dummy video driver (CTest sets it too).
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  static void PushKey(SDL_Scancode code, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  static void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  static void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
  }
};

TEST_F(SdlWindowTest, KeysReachTheProgramAndClosingEndsItWithExitCode0) {
  bool cleanedUp = false;
  std::vector<uint8_t> read;
  const int exitCode = RunInWindow(WindowOptions{}, [&](pc::Machine& machine) {
    pc::Console& con = machine.Con();
    con.WriteLine("Sound Blaster Found, Do You Wish To Use It? <Y/n> ");
    PushKey(SDL_SCANCODE_F10, 0);
    PushText("y");
    for (int i = 0; i < 3; ++i) read.push_back(con.ReadKey());
    PushQuit();
    try {
      con.ReadKey();
    } catch (const pc::Shutdown& shutdown) {
      cleanedUp = true;  // where the program stops its music
      // Every later wait ends the run again instead of hanging.
      EXPECT_THROW(machine.Delay(10), pc::Shutdown);
      return shutdown.ExitCode();
    }
    return 7;
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(cleanedUp);
  EXPECT_EQ(read, (std::vector<uint8_t>{0, 0x44, 'y'}));
}

TEST_F(SdlWindowTest, ScreenshotKeyWritesThePresentedFrame) {
  const test_support::TempDirectory dir("shots");
  WindowOptions options;
  options.screenshotDir = dir;
  pc::Picture shown;
  RunInWindow(options, [&](pc::Machine& machine) {
    machine.Con().TextMode(3);
    machine.OutWord(0x3D4, 0x200A);  // no cursor: the picture stays as it is
    machine.Con().TextAttr = 0x1E;
    machine.Con().Write("Quorvelin");
    machine.Delay(100);  // several frames: the text is presented
    shown = machine.Snapshot();
    PushKey(SDL_SCANCODE_PRINTSCREEN, 0);
    machine.Delay(20);
    return 0;
  });
  const auto png = picture_test::ReadFile(dir / "quorvelin-0001.png");
  ASSERT_FALSE(png.empty());
  const auto image = picture_test::DecodePng(png);
  host::picture::Image expected;
  host::picture::VgaTextRenderer(picture_test::DefaultFont()).Render(shown, expected);
  EXPECT_EQ(image.width, 720);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.pixels, expected.pixels);
}

TEST_F(SdlWindowTest, IdleProgramIsPresentedOnce) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  {
    const WindowOptions options;
    host::window::SdlWindow window(options, picture_test::DefaultFont());
    host::window::WindowClock clock(window);
    pc::Machine machine(clock);
    window.Attach(machine);
    clock.Attach(machine);
    machine.Con().TextMode(3);
    machine.OutWord(0x3D4, 0x200A);
    machine.Con().Write("waiting");
    machine.Delay(300);  // 21 frames pass; the picture changed once
    EXPECT_EQ(window.Presented(), 1u);
    EXPECT_EQ(window.Frame().width, 720);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The cursor blinks: each phase is presented when it is due, and the window's pixels stay what a
// whole redraw of the shown frame gives (only the cursor's cell is redrawn).
TEST_F(SdlWindowTest, BlinkingCursorRedrawsItsCellAsAWholeRedrawWould) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  {
    WindowOptions options;
    options.aspect43 = true;  // blended columns: the redrawn part must meet the rest exactly
    host::window::SdlWindow window(options, picture_test::DefaultFont());
    host::window::WindowClock clock(window);
    pc::Machine machine(clock);
    window.Attach(machine);
    clock.Attach(machine);
    machine.Con().TextMode(3);
    machine.Con().TextAttr = 0x1E;
    machine.Con().Write("Name: ");
    machine.Delay(20);
    const uint64_t first = window.Presented();
    machine.Delay(1000);  // 70 frames: the phase changes every 8
    // Real time: a loaded machine may wake late and present a phase or two fewer, never more
    // than one per phase change (presenting every frame would give about 70).
    const uint64_t toggles = window.Presented() - first;
    EXPECT_GE(toggles, 2u);
    EXPECT_LE(toggles, 10u);

    SDL_Surface* surface = SDL_GetWindowSurface(window.Handle());
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->format->BytesPerPixel, 4);
    const auto layout = host::window::ComputeLayout(surface->w, surface->h, 720, 400, true, false);
    host::window::FrameScaler scaler;
    scaler.Configure(layout, 720, 400);
    std::vector<uint32_t> whole(static_cast<size_t>(layout.width) *
                                static_cast<size_t>(layout.height));
    scaler.Scale(window.Frame(), {0, 0, layout.width, layout.height}, whole.data(), layout.width);
    const int pitch = surface->pitch / 4;
    const auto* pixels = static_cast<const uint32_t*>(surface->pixels);
    int wrong = 0;
    for (int y = 0; y < layout.height; ++y) {
      for (int x = 0; x < layout.width; ++x) {
        const uint32_t shown = pixels[(layout.y + y) * pitch + layout.x + x] & 0xFFFFFFu;
        if (shown != (whole[static_cast<size_t>(y * layout.width + x)] & 0xFFFFFFu)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SdlWindowTest, MissingFontIsReportedBeforeAnyWindowOpens) {
  WindowOptions options;
  options.fontPath = test_support::TempDirectory("nofont") / "default8x16.psf.gz";
  bool ran = false;
  testing::internal::CaptureStderr();
  const int exitCode = RunInWindow(options, [&](pc::Machine&) {
    ran = true;
    return 0;
  });
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, host::window::kNoWindowExitCode);
  EXPECT_FALSE(ran);
  EXPECT_NE(message.find("console-data"), std::string::npos) << message;
}

}  // namespace
