// The wall time of every designed motion of the real program, measured from outside, each beside
// the figure the program's own constants give it:
// - in the terminal: the quorvelin binary in a pty, its output timestamped as it arrives and fed
//   into a real terminal emulator (libvterm, tests/host/terminal/vterm_screen), so that each motion
//   is recognised by what the screen shows;
// - in the window (under xvfb-run): the window read back from the X server every 2 ms (by default)
// with
//   XShmGetImage (the program itself is not touched; it only shares the X server), keys typed
//   with xdotool.
// Motions: the menu's first appearance after exec, the menu's slide in, the form opening (slide
// out, then in), the slide out to the exit screen, the exit picture's palette fade, the credits,
// the exit flash, and the sound panel's glide up and down. Each is the time from the first frame
// that differs from the picture before the motion to the last frame that changes in it (the
// flash: to the first frame after it); the designed figure is that same interval as the
// program's delays and frame count make it. Colours are compared exactly (RGB as the terminal or
// the window shows them), so a fade's darkest levels count as the changes they are. Medians over
// several runs, with the lowest and highest.
// The window's own start-up is reported apart (first_frame: exec to the first frame it shows),
// and the menu's appearance counted from that frame (menu_after_first_frame).
//
//   suite_motion --quorvelin=PATH [--runs=N] [--poll_ms=N] [--colorterm=VALUE] [benchmark options]
// --colorterm sets COLORTERM for the program in the pty (default: unset, xterm's 256 colours;
// "truecolor" shows every DAC level of a fade as its own colour).
// --poll_ms (default 2) sets how often the window is read back: reading back less often shows
// whether the read-back itself slows the program (it does not measurably: 25 ms gives the same
// figures within the run-to-run spread).
// The glide needs a sound card (the panel opens only when music may play): its run sets
// SDL_AUDIODRIVER=dummy, which the program takes as a card. Every other run uses the default
// set-up with --no-sound. MOTION_TRACE=1 prints each run's frame timeline on stderr.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_screen.h"
#include "host/terminal/colours.h"
#include "pc/vga/input_status.h"
#include "screen/transitions.h"
#include "tests/host/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

// Last: Xlib defines macros (Status, Bool, None) that would break the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// clang-format on

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;
namespace fs = std::filesystem;

std::string quorvelinPath;
int runCount = 5;
// How often the window is read back from the X server.
std::chrono::milliseconds windowPoll = 2ms;
// COLORTERM for the program in the pty ("truecolor": every DAC level is its own colour); unset
// by default, so that the program works in xterm's 256 colours.
std::string colorTerm;

// ---- Designed figures, from the program's constants ----------------------------------------

// Restated from app/start_up.cpp and app/exit_screen.cpp (file-local there): the palette fades
// wait 5 ms after each of their 64 levels; a credits letter rises 9 rows, 5 ms a row; the exit
// flash ramps DAC entry 0 through 64 levels up and 64 down, 1 ms apart.
constexpr double kFadeStepMs = 5, kFadeLevels = 64;
constexpr double kRiseRows = 9, kRiseStepMs = 5;
constexpr double kFlashWrites = 128, kFlashStepMs = 1;
// app/sound_panel.cpp: the panel glides 112 scan lines, one per display frame.
constexpr int kGlideLines = 112;
constexpr int kCharacterHeight = 16;  // scan lines of a text row on the VGA
constexpr double kFrameMs = pc::vga::FrameTiming::kFrame / 1e6;
constexpr double kSlideStepMs = screen::kSlideStepMilliseconds;

struct Design {
  // The menu shows up with the slide's first step, right after the console fade's 64 steps.
  double menuAppear = kFadeLevels * kFadeStepMs;
  // 80 slide-in steps: the first and the last visible step are 79 waits apart.
  double slideIn = 79 * kSlideStepMs;
  // 81 slide-out steps and 80 slide-in steps; from the first to the last visible one: 160 waits.
  double formOpen = 160 * kSlideStepMs;
  // The slide out's 80 visible steps (the 81st changes only invisible cells).
  double slideOut = 79 * kSlideStepMs;
  // Level 0 is the black the picture starts from; levels 1..63 change it, 62 waits apart.
  double fade = (kFadeLevels - 2) * kFadeStepMs;
  double credits = 0;  // set from the credits line below
  // The first DAC write that changes colour 0 (level 1) to the last (level 0 again).
  double flash = (kFlashWrites - 2) * kFlashStepMs;
  double glideWindow = (kGlideLines - 1) * kFrameMs;  // scan line 1 to 112
  // A terminal shows whole rows: the first row step comes at scan line 16, the last at 112.
  double glideTerminal = (kGlideLines - kCharacterHeight) * kFrameMs;

  Design() {
    // Letter i (1-based) starts rising 9 × 5 ms after letter i - 1 and its last visible step is
    // on row 17, 40 ms after its first; spaces rise invisibly.
    const std::string_view line = app::CreditsLine;
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    const double letter = kRiseRows * kRiseStepMs;
    credits = static_cast<double>(last - first) * letter + (kRiseRows - 1) * kRiseStepMs;
  }
};

// ---- Frames as seen from outside -----------------------------------------------------------

constexpr int kColumns = 80, kRows = 25;

// What one front end showed at one moment: a signature of each text cell, whether the cell
// shows anything but pure black, and a signature of each scan line (the terminal: of each row).
// A frame with `program` false after the program's own frames marks that they have ended (the
// terminal left the alternate screen, the window has gone).
struct Frame {
  Clock::time_point at;
  std::vector<uint32_t> cells;   // kColumns x kRows, row-major
  std::vector<uint8_t> visible;  // the same cells: anything but pure black
  std::vector<uint8_t> lit;      // the same cells: brighter than an eighth of full intensity
  std::vector<uint32_t> lines;
  bool program = true;  // the program's own screen (a terminal: the alternate screen)
};

uint32_t Mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u; }

// Cells that differ between two frames, rows `from`..`to` (1-based).
int Diff(const Frame& a, const Frame& b, int from = 1, int to = kRows) {
  int n = 0;
  for (int r = from; r <= to; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const size_t i = static_cast<size_t>((r - 1) * kColumns + c);
      n += a.cells[i] != b.cells[i];
    }
  }
  return n;
}

// Whether rows `from`..`to` (1-based) show nothing but pure black; with `dim`, nothing brighter
// than an eighth of full intensity (the last levels of a fade to black).
bool Dark(const Frame& f, int from = 1, int to = kRows, bool dim = false) {
  const std::vector<uint8_t>& shown = dim ? f.lit : f.visible;
  for (int r = from; r <= to; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (shown[static_cast<size_t>((r - 1) * kColumns + c)]) return false;
    }
  }
  return true;
}

// A front end that runs the program, types keys and collects its frames.
class Front {
 public:
  virtual ~Front() = default;
  virtual int LinesPerRow() const = 0;
  virtual void Type(const std::string& key) = 0;  // xdotool key names: "3", "Escape", "ctrl+s"
  virtual bool Exited() = 0;
  // Collects frames until `done()` holds or `limit` passes; whether it held.
  bool CollectUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      Poll();
      if (done()) return true;
      if (Exited()) return false;
    }
    return false;
  }
  // The program waits for a key: the picture has changed since the last key typed, and no
  // frame has changed more than one cell (a blinking cursor) for `quiet`.
  bool Settle(std::chrono::milliseconds quiet = 400ms) {
    return CollectUntil(
        [&] {
          return !frames.empty() && frames.back().program &&
                 (marks.empty() || lastChange_ > marks.back().second) &&
                 Clock::now() - lastChange_ > quiet;
        },
        15s);
  }
  void Mark(const std::string& key) { marks.emplace_back(key, Clock::now()); }

  Clock::time_point started;
  // The window's own start-up is reported apart: exec to the first frame it shows.
  bool reportsFirstFrame = false;
  std::vector<Frame> frames;
  std::vector<std::pair<std::string, Clock::time_point>> marks;  // each key typed, in order

 protected:
  // Waits a little for output and appends the frame it makes, if the picture changed.
  virtual void Poll() = 0;
  void Append(Frame f) {
    if (!frames.empty() && frames.back().cells == f.cells && frames.back().lines == f.lines &&
        frames.back().program == f.program) {
      return;
    }
    if (frames.empty() || Diff(frames.back(), f) > 1) lastChange_ = f.at;
    frames.push_back(std::move(f));
  }

 private:
  Clock::time_point lastChange_{};
};

struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quorvelin-motion-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// ---- The terminal: a pty and libvterm --------------------------------------------------------

// A colour as the terminal shows it (xterm's palette); the default background as black, the
// default foreground as light grey.
pc::Rgb ShownRgb(const terminal_test::TermColour& c, bool background) {
  using Kind = terminal_test::TermColour::Kind;
  switch (c.kind) {
    case Kind::Default:
      return background ? pc::Rgb{} : host::terminal::Xterm256Rgb(7);
    case Kind::Index:
      return host::terminal::Xterm256Rgb(c.index);
    case Kind::Rgb:
      return {c.r, c.g, c.b};
  }
  return {};
}
bool Dim(pc::Rgb c) { return c.r < 32 && c.g < 32 && c.b < 32; }

class TerminalFront : public Front {
 public:
  TerminalFront(const std::vector<std::string>& args, bool dummyAudio)
      : pty_(Command(args), Options(dummyAudio)), screen_(kColumns, kRows) {
    started = pty_.Started();
  }
  int LinesPerRow() const override { return 1; }
  void Type(const std::string& key) override {
    Mark(key);
    if (key == "Escape") {
      pty_.Type("\x1b");
    } else if (key == "ctrl+s") {
      pty_.Type("\x13");
    } else {
      pty_.Type(key);
    }
  }
  bool Exited() override { return pty_.Exited() || left_; }

 protected:
  void Poll() override {
    pty_.Pump(20ms);
    const auto now = Clock::now();
    const std::string& out = pty_.Output();
    if (out.size() == fed_) return;
    // The program asks the terminal who it is; answer as a plain xterm would.
    if (!answered_ && out.find("\x1b[c") != std::string::npos) {
      pty_.Type("\x1b[?62;22c");
      answered_ = true;
    }
    screen_.Feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
    if (screen_.AltScreen()) entered_ = true;
    if (entered_ && !screen_.AltScreen()) {
      // Back on the shell's screen: the program has finished showing anything. The last frame
      // may have come in the same chunk; what matters is when its picture stopped showing.
      left_ = true;
      if (!frames.empty()) {
        Frame gone = frames.back();
        gone.at = now;
        gone.program = false;
        Append(std::move(gone));
      }
      return;
    }
    Frame f;
    f.at = now;
    f.program = screen_.AltScreen();
    f.cells.resize(kColumns * kRows);
    f.visible.resize(kColumns * kRows);
    f.lit.resize(kColumns * kRows);
    f.lines.resize(kRows);
    for (int r = 0; r < kRows; ++r) {
      uint32_t line = 2166136261u;
      for (int c = 0; c < kColumns; ++c) {
        const terminal_test::TermCell cell = screen_.At(c, r);
        uint32_t h = Mix(Mix(2166136261u, static_cast<uint32_t>(cell.character)), cell.reverse);
        for (const auto* colour : {&cell.fg, &cell.bg}) {
          h = Mix(Mix(Mix(Mix(h, static_cast<uint32_t>(colour->kind)),
                          static_cast<uint32_t>(colour->index)),
                      colour->r),
                  colour->g * 256u + colour->b);
        }
        const auto& fg = cell.reverse ? cell.bg : cell.fg;
        const auto& bg = cell.reverse ? cell.fg : cell.bg;
        const bool blank =
            cell.character == U' ' || cell.character == 0 || cell.character == U'\u00a0';
        const size_t i = static_cast<size_t>(r * kColumns + c);
        f.cells[i] = h;
        const pc::Rgb paper = ShownRgb(bg, true), ink = ShownRgb(fg, false);
        f.visible[i] = !(paper == pc::Rgb{}) || (!blank && !(ink == pc::Rgb{}));
        f.lit[i] = !Dim(paper) || (!blank && !Dim(ink));
        line = Mix(line, h);
      }
      f.lines[static_cast<size_t>(r)] = line;
    }
    Append(std::move(f));
  }

 private:
  static std::vector<std::string> Command(std::vector<std::string> args) {
    args.insert(args.begin(), quorvelinPath);
    return args;
  }
  PtyOptions Options(bool dummyAudio) {
    PtyOptions o;
    o.directory = scratch_.path.string();
    o.setEnvironment = {{"TERM", "xterm-256color"}, {"XDG_CONFIG_HOME", scratch_.path.string()}};
    o.unsetEnvironment = {"NO_COLOR"};
    if (colorTerm.empty()) {
      o.unsetEnvironment.emplace_back("COLORTERM");
    } else {
      o.setEnvironment.emplace_back("COLORTERM", colorTerm);
    }
    if (dummyAudio) {
      o.setEnvironment.emplace_back("SDL_AUDIODRIVER", "dummy");
    } else {
      o.unsetEnvironment.emplace_back("SDL_AUDIODRIVER");
    }
    return o;
  }

  Scratch scratch_;
  PtySession pty_;
  terminal_test::VtermScreen screen_;
  size_t fed_ = 0;
  bool answered_ = false, entered_ = false, left_ = false;
};

// ---- The window: Xvfb read back through shared memory ---------------------------------------

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window's top-level X window, found by its title among the root's children.
Window FindWindow(Display* display, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

class WindowFront : public Front {
 public:
  static constexpr int kWidth = 720, kHeight = 400, kCellWidth = 9;

  WindowFront(const std::vector<std::string>& args, bool dummyAudio) {
    reportsFirstFrame = true;
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("no X display (run under xvfb-run)");
    XSetErrorHandler(IgnoreXError);
    started = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(scratch_.path.c_str()) != 0) _exit(126);
      setenv("XDG_CONFIG_HOME", scratch_.path.c_str(), 1);
      if (dummyAudio) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
      } else {
        unsetenv("SDL_AUDIODRIVER");
      }
      std::vector<std::string> all = {quorvelinPath, "--window", "--square-pixels"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(quorvelinPath.c_str(), argv.data());
      _exit(127);
    }
  }
  ~WindowFront() override {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    Detach();
    XCloseDisplay(display_);
  }
  int LinesPerRow() const override { return kCharacterHeight; }
  void Type(const std::string& key) override {
    Mark(key);
    const std::string id = std::to_string(window_);
    std::string name = key;
    const char* argv[] = {"xdotool", "key", "--window", id.c_str(), name.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) == 0) {
      waitpid(pid, nullptr, 0);
    }
  }
  bool Exited() override {
    if (!exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

 protected:
  void Poll() override {
    std::this_thread::sleep_for(windowPoll);
    if (!window_ && !Attach(FindWindow(display_, "Quorvelin"))) return;
    if (!XShmGetImage(display_, window_, image_, 0, 0, AllPlanes)) {
      // A window made again under the same title (a toolkit may replace its first window) is
      // followed; otherwise it has gone (unmapped or destroyed): its last picture stopped
      // showing now.
      const Window again = FindWindow(display_, "Quorvelin");
      if (again && again != window_) {
        Attach(again);
      } else if (!frames.empty() && frames.back().program) {
        Frame gone = frames.back();
        gone.at = Clock::now();
        gone.program = false;
        Append(std::move(gone));
      }
      return;
    }
    const auto now = Clock::now();
    Frame f;
    f.at = now;
    f.cells.assign(kColumns * kRows, 2166136261u);
    f.visible.assign(kColumns * kRows, 0);
    f.lit.assign(kColumns * kRows, 0);
    f.lines.resize(kHeight);
    for (int y = 0; y < kHeight; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(image_->data + y * image_->bytes_per_line);
      uint32_t line = 2166136261u;
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = row[x] & 0xffffff;
        line = Mix(line, p);
        const size_t i = static_cast<size_t>((y / kCharacterHeight) * kColumns + x / kCellWidth);
        f.cells[i] = Mix(f.cells[i], p);
        if (p != 0) f.visible[i] = 1;
        if ((p & 0xe0e0e0) != 0) f.lit[i] = 1;
      }
      f.lines[static_cast<size_t>(y)] = line;
    }
    Append(std::move(f));
  }

 private:
  // Reads window `w` back from now on; whether there is one.
  bool Attach(Window w) {
    Detach();
    window_ = w;
    if (!window_) return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    image_ = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                             ZPixmap, nullptr, &shm_, kWidth, kHeight);
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line * kHeight),
                        IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display_, &shm_);
    XSync(display_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides have detached
    return true;
  }
  void Detach() {
    if (!image_) return;
    XShmDetach(display_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
    image_ = nullptr;
  }

  Scratch scratch_;
  Display* display_ = nullptr;
  Window window_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  pid_t pid_ = -1;
  bool exited_ = false;
};

// ---- Recognising the motions -----------------------------------------------------------------

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

size_t FirstAfter(const std::vector<Frame>& frames, Clock::time_point t) {
  size_t i = 0;
  while (i < frames.size() && frames[i].at < t) ++i;
  return i;
}

// The first frame from which the picture stays as frame `last` shows it (a blinking cursor
// aside) up to `last`.
size_t SettledFrom(const std::vector<Frame>& frames, size_t last, size_t floor) {
  size_t i = last;
  while (i > floor && Diff(frames[i - 1], frames[last]) <= 1) --i;
  return i;
}

// The timeline of frames on stderr, to see why a motion was not recognised (MOTION_TRACE=1).
void Trace(const Front& front) {
  for (const auto& [key, at] : front.marks)
    std::fprintf(stderr, "key %s at %.1f\n", key.c_str(), Ms(at - front.started));
  for (size_t i = 0; i < front.frames.size(); ++i) {
    const Frame& x = front.frames[i];
    std::fprintf(stderr, "%4zu %8.1f dark=%d top=%d low=%d diff=%d program=%d\n", i,
                 Ms(x.at - front.started), Dark(x), Dark(x, 1, 15), Dark(x, 19, kRows),
                 i ? Diff(x, front.frames[i - 1]) : -1, x.program);
  }
}

// What `run` found for each motion, in milliseconds (NaN where it was not seen).
using Figures = std::map<std::string, double>;

// Menu, the Coder's form, back to the menu, and out through the exit screen.
Figures MeasureMenuFormExit(Front& front) {
  Figures out;
  if (!front.Settle()) return out;
  front.Type("3");
  if (!front.Settle()) return out;
  front.Type("Escape");
  if (!front.Settle()) return out;
  front.Type("Escape");
  front.CollectUntil([] { return false; }, 10s);
  const auto& f = front.frames;
  if (f.empty()) return out;
  if (std::getenv("MOTION_TRACE")) Trace(front);

  // The menu: from the first frame after the last dark one to the picture it settles on (dark as
  // the console's fade ends: the menu's slide starts on a black screen, and its first step shows
  // the menu's own colours).
  const size_t formKey = FirstAfter(f, front.marks[0].second);
  if (formKey == 0 || formKey >= f.size()) return out;
  const size_t menuEnd = SettledFrom(f, formKey - 1, 0);
  size_t menuFirst = menuEnd;
  while (menuFirst > 0 && !Dark(f[menuFirst - 1], 1, kRows, true) && f[menuFirst - 1].program) {
    --menuFirst;
  }
  if (menuFirst > 0) {
    out["menu_appear"] = Ms(f[menuFirst].at - front.started);
    out["slide_in"] = Ms(f[menuEnd].at - f[menuFirst].at);
    // The window's start-up (SDL, the X connection, the first present) before the program's
    // console lines show, and the menu's appearance counted from there.
    size_t lit = 0;
    while (lit < menuFirst && Dark(f[lit])) ++lit;
    if (front.reportsFirstFrame && lit < menuFirst) {
      out["first_frame"] = Ms(f[lit].at - front.started);
      out["menu_after_first_frame"] = Ms(f[menuFirst].at - f[lit].at);
    }
  }

  // The form opening: the first changed frame after the key to the form's settled picture.
  const size_t backKey = FirstAfter(f, front.marks[1].second);
  size_t start = formKey;
  while (start < backKey && Diff(f[start], f[formKey - 1]) <= 1) ++start;
  if (start < backKey && backKey < f.size()) {
    const size_t formEnd = SettledFrom(f, backKey - 1, start);
    out["form_open"] = Ms(f[formEnd].at - f[start].at);
  }

  // The exit: the second Escape, from the menu. Slide out until the screen is dark.
  const size_t exitMark = FirstAfter(f, front.marks[2].second);
  if (exitMark == 0 || exitMark >= f.size()) return out;
  size_t exitKey = exitMark;
  while (exitKey < f.size() && Diff(f[exitKey], f[exitMark - 1]) <= 1) ++exitKey;
  if (exitKey >= f.size()) return out;
  size_t outEnd = exitKey;
  while (outEnd < f.size() && !Dark(f[outEnd])) ++outEnd;
  if (outEnd >= f.size()) return out;
  out["slide_out"] = Ms(f[outEnd].at - f[exitKey].at);

  // The exit picture (rows 1-15) fades in from the black the slide out left: from the first frame
  // that differs from that black to the last that changes before the credits begin, which rise
  // from below the screen into rows 19-25 first (the picture leaves them black).
  const Frame& black = f[outEnd];
  size_t fadeStart = outEnd;
  while (fadeStart < f.size() && Diff(f[fadeStart], black, 1, 15) == 0) ++fadeStart;
  size_t creditsStart = fadeStart;
  while (creditsStart < f.size() && Diff(f[creditsStart], black, 19, kRows) == 0) ++creditsStart;
  if (creditsStart >= f.size()) return out;
  size_t fadeEnd = fadeStart;
  for (size_t i = fadeStart + 1; i < creditsStart; ++i) {
    if (Diff(f[i], f[i - 1], 1, 15) > 0) fadeEnd = i;
  }
  out["fade"] = Ms(f[fadeEnd].at - f[fadeStart].at);
  if (std::getenv("MOTION_TRACE")) {
    std::fprintf(stderr, "fade from %zu to %zu, credits from %zu\n", fadeStart, fadeEnd,
                 creditsStart);
  }

  // The flash changes the background of rows 1-15, which the credits never touch. It ends at the
  // first frame after it: the picture back as before, or the program's screen gone (it exits
  // 1 ms after the flash's last write, usually before a display frame shows that write).
  const Frame& before = f[fadeEnd];
  size_t flashStart = creditsStart;
  while (flashStart < f.size() && f[flashStart].program &&
         Diff(f[flashStart], before, 1, 15) == 0) {
    ++flashStart;
  }
  if (flashStart >= f.size() || !f[flashStart].program) return out;
  size_t creditsEnd = creditsStart;
  for (size_t i = creditsStart + 1; i < flashStart; ++i) {
    if (Diff(f[i], f[i - 1], 16, kRows) > 0) creditsEnd = i;
  }
  out["credits"] = Ms(f[creditsEnd].at - f[creditsStart].at);
  size_t flashEnd = flashStart + 1;
  while (flashEnd < f.size() && f[flashEnd].program && Diff(f[flashEnd], before, 1, 15) > 0) {
    ++flashEnd;
  }
  if (flashEnd >= f.size()) return out;
  // Its last changed frame too: a window that takes a while to close shows that frame meanwhile.
  out["flash_last_change"] = Ms(f[flashEnd - 1].at - f[flashStart].at);
  out["flash"] = Ms(f[flashEnd].at - f[flashStart].at);
  return out;
}

// How far (in scan lines) frame `f` shows the picture of `base` scrolled up: the offset at which
// the most of its upper lines match; a terminal moves by whole rows.
int GlideOffset(const Frame& f, const Frame& base, int linesPerRow) {
  const int total = static_cast<int>(base.lines.size());
  const int scanLinesPerLine = kCharacterHeight / linesPerRow;
  const int most = kGlideLines / scanLinesPerLine;
  const int compared = total - most;
  int best = -1, bestMatches = -1;
  for (int y = 0; y <= most; ++y) {
    int matches = 0;
    for (int l = 0; l < compared; ++l) {
      matches += f.lines[static_cast<size_t>(l)] == base.lines[static_cast<size_t>(l + y)];
    }
    if (matches > bestMatches) best = y, bestMatches = matches;
  }
  return bestMatches * 5 >= compared * 3 ? best * scanLinesPerLine : -1;
}

// The Coder's form, the sound panel up (Ctrl-S) and down again (Esc).
Figures MeasureGlide(Front& front) {
  Figures out;
  const auto unsettled = [&] {
    if (std::getenv("MOTION_TRACE")) {
      std::fprintf(stderr, "glide: the program did not settle\n");
      Trace(front);
    }
    return out;
  };
  if (!front.Settle()) return unsettled();
  front.Type("3");
  if (!front.Settle()) return unsettled();
  const Frame base = front.frames.back();
  const int lpr = front.LinesPerRow();
  auto offsetNow = [&] { return GlideOffset(front.frames.back(), base, lpr); };
  front.Type("ctrl+s");
  if (!front.CollectUntil([&] { return offsetNow() == kGlideLines; }, 6s)) {
    if (std::getenv("MOTION_TRACE")) Trace(front);
    return out;
  }
  front.CollectUntil([] { return false; },
                     300ms);  // the panel's pulse goes on; nothing to wait for
  front.Type("Escape");
  const bool down = front.CollectUntil([&] { return offsetNow() == 0; }, 10s);

  const auto& f = front.frames;
  if (std::getenv("MOTION_TRACE")) {
    Trace(front);
    for (size_t i = 0; i < f.size(); ++i) {
      std::fprintf(stderr, "glide %zu %.1f %d\n", i, Ms(f[i].at - front.started),
                   GlideOffset(f[i], base, lpr));
    }
  }
  const size_t upKey = FirstAfter(f, front.marks[1].second);
  const size_t downKey = FirstAfter(f, front.marks[2].second);
  // One glide: the first frame off `from` to the first at `to`, and how often it stepped back.
  auto glide = [&](size_t i, size_t end, int from, int to, const std::string& name) {
    while (i < end && GlideOffset(f[i], base, lpr) == from) ++i;
    const size_t first = i;
    int previous = from, back = 0;
    for (; i < end; ++i) {
      const int y = GlideOffset(f[i], base, lpr);
      if (y < 0) continue;
      if ((to > from) ? y < previous : y > previous) ++back;
      previous = y;
      if (y == to) break;
    }
    if (i >= end) return;
    out[name] = Ms(f[i].at - f[first].at);
    out[name + "_steps_back"] = back;
  };
  glide(upKey, downKey, 0, kGlideLines, "glide_up");
  if (down) glide(downKey, f.size(), kGlideLines, 0, "glide_down");
  return out;
}

// Runs `measure` on `runs` fresh programs and reports each figure's median, lowest and highest
// beside its design and the ratio.
template <typename MakeFront>
void Report(benchmark::State& state, MakeFront make, bool terminal) {
  const Design design;
  std::map<std::string, std::vector<double>> all;
  for (auto _ : state) {
    for (int run = 0; run < runCount; ++run) {
      for (int script = 0; script < 2; ++script) {
        std::unique_ptr<Front> front = make(script == 1);
        const Figures figures = script == 0 ? MeasureMenuFormExit(*front) : MeasureGlide(*front);
        for (const auto& [name, value] : figures) {
          if (!std::isnan(value)) all[name].push_back(value);
        }
      }
    }
  }
  const std::map<std::string, double> designed = {
      {"menu_appear", design.menuAppear},
      {"menu_after_first_frame", design.menuAppear},
      {"slide_in", design.slideIn},
      {"form_open", design.formOpen},
      {"slide_out", design.slideOut},
      {"fade", design.fade},
      {"credits", design.credits},
      {"flash", design.flash},
      {"glide_up", terminal ? design.glideTerminal : design.glideWindow},
      {"glide_down", terminal ? design.glideTerminal : design.glideWindow},
  };
  for (const auto& [name, want] : designed) state.counters[name + "_design"] = want;
  for (auto& [name, values] : all) {
    std::sort(values.begin(), values.end());
    state.counters[name] = values[values.size() / 2];
    state.counters[name + "_min"] = values.front();
    state.counters[name + "_max"] = values.back();
    state.counters[name + "_runs"] = static_cast<double>(values.size());
  }
  if (all.empty()) state.SkipWithError("no motion was recognised");
}

void BM_MotionTerminal(benchmark::State& state) {
  Report(
      state,
      [](bool glide) {
        return std::make_unique<TerminalFront>(
            std::vector<std::string>{glide ? "--sound" : "--no-sound"}, glide);
      },
      true);
}

void BM_MotionWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    for (auto _ : state) {
    }
    return;
  }
  Report(
      state,
      [](bool glide) {
        return std::make_unique<WindowFront>(
            std::vector<std::string>{glide ? "--sound" : "--no-sound"}, glide);
      },
      false);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--quorvelin=")) {
      quorvelinPath = fs::absolute(std::string(arg.substr(12))).string();
    } else if (arg.starts_with("--runs=")) {
      runCount = std::max(1, std::atoi(argv[i] + 7));
    } else if (arg.starts_with("--colorterm=")) {
      colorTerm = std::string(arg.substr(12));
    } else if (arg.starts_with("--poll_ms=")) {
      windowPoll = std::chrono::milliseconds(std::max(1, std::atoi(argv[i] + 10)));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (quorvelinPath.empty()) {
    std::fprintf(stderr,
                 "usage: %s --quorvelin=PATH [--runs=N] [--poll_ms=N] [--colorterm=VALUE]\n",
                 argv[0]);
    return 2;
  }
  for (auto [name, fn] : {std::pair{"BM_MotionTerminal", &BM_MotionTerminal},
                          std::pair{"BM_MotionWindow", &BM_MotionWindow}}) {
    benchmark::RegisterBenchmark(name, fn)->Iterations(1)->UseRealTime()->Unit(
        benchmark::kMillisecond);
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
