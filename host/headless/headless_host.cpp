#include "host/headless/headless_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "pc/charset.h"

namespace host::headless {

namespace {

// Feeds the script into the machine on the virtual clock: one item per key interval, keys only
// into an empty keyboard buffer (a typist who waits for the program), dumps once the program
// waits for input. It owns the clock, being the one that hears when the program starves.
class Feeder {
 public:
  Feeder(const HeadlessOptions& options, HeadlessResult& result)
      : options_(options), result_(result) {
    clock_.starvedExitCode = 0;
  }

  pc::VirtualClock& Clock() { return clock_; }

  void Attach(pc::Machine& machine) {
    machine_ = &machine;
    ScheduleNext(options_.keyIntervalMs);
  }

  void Dump(bool attributes) {
    std::string text = DumpText(machine_->Snapshot(), attributes);
    char header[64];
    std::snprintf(header, sizeof header, "--- screen %zu at %llu ms ---\n",
                  result_.dumps.size() + 1,
                  static_cast<unsigned long long>(clock_.Now() / pc::kMillisecond));
    text = header + text;
    if (options_.dumpOut) *options_.dumpOut << text << std::flush;
    result_.dumps.push_back(std::move(text));
  }

 private:
  void ScheduleNext(uint32_t afterMs) {
    const uint64_t token = ++token_;  // also cancels an earlier pending item
    if (next_ >= options_.script.size()) return;
    clock_.Schedule(clock_.Now() + pc::Nanos{afterMs} * pc::kMillisecond, [this, token] {
      if (token == token_) Deliver();
    });
  }

  void Deliver() {
    if (next_ >= options_.script.size()) return;
    const ScriptItem& item = options_.script[next_];
    switch (item.kind) {
      case ScriptItem::Kind::Key:
        if (!machine_->Keys().Empty()) {
          ScheduleNext(options_.keyIntervalMs);  // wait for the program to take the last key
          return;
        }
        machine_->Keys().Push(item.key);
        break;
      case ScriptItem::Kind::Pause:
        ++next_;
        ScheduleNext(item.milliseconds);
        return;
      case ScriptItem::Kind::MouseMove:
        machine_->Mouse().MoveCells(item.columns, item.rows);
        break;
      case ScriptItem::Kind::MouseButton: {
        const uint8_t b = machine_->Mouse().Buttons();
        machine_->Mouse().SetButtons(
            static_cast<uint8_t>(item.pressed ? b | item.button : b & ~item.button));
        break;
      }
      case ScriptItem::Kind::Dump:
        if (!dumpWaiting_) {
          // Wait until the program waits for input, or settle time at most.
          dumpWaiting_ = true;
          ScheduleNext(options_.dumpSettleMs);
          return;
        }
        dumpWaiting_ = false;
        Dump(item.attributes);
        break;
    }
    ++next_;
    ScheduleNext(options_.keyIntervalMs);
  }

  void Starved() {
    if (dumpWaiting_) {
      Deliver();  // the program waits for input now: take the dump
      return;
    }
    if (next_ >= options_.script.size()) result_.scriptExhausted = true;
  }

  const HeadlessOptions& options_;
  HeadlessResult& result_;
  pc::VirtualClock clock_{{.starved = [this] { Starved(); }}};
  pc::Machine* machine_ = nullptr;
  size_t next_ = 0;
  uint64_t token_ = 0;
  bool dumpWaiting_ = false;
};

}  // namespace

std::string DumpText(const pc::Picture& picture, bool attributes) {
  // Each character's UTF-8 form, made once. The lines are then written straight into a string
  // sized for the longest dump: no call per byte (in the web page's build each would be a call
  // through JavaScript).
  struct Utf8 {
    char bytes[4];
    uint8_t length;
  };
  static const std::array<Utf8, 256> kUtf8 = [] {
    std::array<Utf8, 256> table{};
    for (size_t ch = 0; ch < 256; ++ch) {
      std::string utf8;
      pc::AppendUtf8(utf8, ch == 0 ? U' ' : pc::Cp437ToUnicode(static_cast<uint8_t>(ch)));
      std::copy(utf8.begin(), utf8.end(), table[ch].bytes);
      table[ch].length = static_cast<uint8_t>(utf8.size());
    }
    return table;
  }();
  std::string out(pc::Picture::kRows * (pc::Picture::kColumns * 4 + 1), '\0');
  char* at = out.data();
  for (int r = 0; r < pc::Picture::kRows; ++r) {
    char* const lineStart = at;
    for (int c = 0; c < pc::Picture::kColumns; ++c) {
      const Utf8& utf8 = kUtf8[picture.At(c, r).character];
      for (int i = 0; i < utf8.length; ++i) *at++ = utf8.bytes[i];
    }
    while (at != lineStart && at[-1] == ' ') --at;
    *at++ = '\n';
  }
  out.resize(static_cast<size_t>(at - out.data()));
  if (attributes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int r = 0; r < pc::Picture::kRows; ++r) {
      for (int c = 0; c < pc::Picture::kColumns; ++c) {
        const uint8_t a = picture.At(c, r).attribute;
        out += kHex[a >> 4];
        out += kHex[a & 15];
      }
      out += '\n';
    }
  }
  return out;
}

HeadlessResult RunHeadless(const HeadlessOptions& options,
                           const std::function<int(pc::Machine&)>& program,
                           pc::MachineOptions machineOptions) {
  HeadlessResult result;
  Feeder feeder(options, result);
  auto machine = std::make_unique<pc::Machine>(feeder.Clock(), std::move(machineOptions));
  feeder.Attach(*machine);
  try {
    result.exitCode = program(*machine);
  } catch (const pc::Shutdown& s) {
    result.exitCode = s.ExitCode();
  }
  if (options.dumpAtExit) feeder.Dump(false);
  return result;
}

}  // namespace host::headless
