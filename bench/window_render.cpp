// Cost of drawing one 720x400 frame of the window front end, in CPU instructions (user space,
// counted by the processor's counter where the kernel allows it) and time. Target: at most
// 1 M instructions a frame.

#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "host/picture/font.h"
#include "host/picture/text_renderer.h"
#include "pc/machine.h"

namespace {

// The retired-instruction counter of this thread; unavailable (Count() < 0) when the kernel or a
// virtual machine does not offer it.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Available() const { return fd_ >= 0; }
  void Start() {
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  int64_t Stop() {
    if (fd_ < 0) return -1;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    int64_t count = 0;
    if (read(fd_, &count, sizeof count) != sizeof count) return -1;
    return count;
  }

 private:
  int fd_ = -1;
};

// A busy screen: every cell a different character and colour, some blinking, the cursor on; at
// scroll position (x, y) in pixels and scan lines.
pc::Picture BusyPicture(pc::Machine& machine, int x, int y) {
  machine.Con().TextMode(3);
  for (int i = 0; i < 50 * 80; ++i) {
    const pc::Linear at = pc::kColourText + static_cast<pc::Linear>(i * 2);
    machine.Mem().Write8(at, static_cast<uint8_t>(i * 7 + i / 80));
    machine.Mem().Write8(at + 1, static_cast<uint8_t>(i * 13 + 5));
  }
  const int start = (y / 16) * 80 + x / 9;
  const int r = x % 9;
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x0C | (start >> 8) << 8));
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x0D | (start & 0xFF) << 8));
  machine.OutWord(0x3D4, static_cast<uint16_t>(0x08 | (y % 16) << 8));
  machine.Video().Attributes().ResetFlipFlop();
  machine.Out(0x3C0, 0x33);
  machine.Out(0x3C0, static_cast<uint8_t>(r > 0 ? r - 1 : 8));
  machine.OutWord(0x3D4, 0x000A);
  machine.OutWord(0x3D4, 0x0F0B);
  return machine.Snapshot();
}

void RenderFrame(benchmark::State& state) {
  const auto font = host::picture::VgaFont::Load(host::picture::VgaFont::DefaultPath());
  const host::picture::VgaTextRenderer renderer(font);
  pc::VirtualClock clock;
  pc::Machine machine(clock);
  const pc::Picture picture =
      BusyPicture(machine, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  host::picture::Image image;
  renderer.Render(picture, image);  // sizes the frame once, as the window keeps it
  InstructionCounter counter;
  int64_t instructions = 0;
  for (auto _ : state) {
    counter.Start();
    renderer.Render(picture, image);
    const int64_t n = counter.Stop();
    if (n > 0) instructions += n;
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
  }
  if (counter.Available()) {
    state.counters["instructions_per_frame"] =
        static_cast<double>(instructions) / static_cast<double>(state.iterations());
  } else {
    state.SetLabel("no instruction counter; time only");
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// (0, 0): every cell whole. (10, 20): pel panning and preset row scan, cells cut at all edges.
BENCHMARK(RenderFrame)->Args({0, 0})->Args({10, 20})->ArgNames({"x", "y"});

}  // namespace
