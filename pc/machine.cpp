#include "pc/machine.h"

#include <algorithm>

#include "pc/memory_volume.h"

namespace pc {

// Members initialise in declaration order, so hooks_ is filled before dos_ and console_ move their
// parts out of it. The speaker's callback looks at audio_ on each change, so an output attached
// later through SetAudio is still told.
Machine::Machine(Clock& clock, MachineOptions options)
    : clock_(clock),
      hooks_(std::move(options.hooks)),
      vga_(clock),
      speaker_({.beforeChange =
                    [this](uint32_t hz) {
                      if (audio_) audio_->SpeakerChanging(hz);
                    }}),
      dos_(options.volume ? std::move(options.volume)
                          : std::make_shared<MemoryVolume>(kDefaultDriveBytes),
           std::move(hooks_.dos)),
      heap_(kHeapStart, kHeapEnd),
      console_(*this, std::move(hooks_.console)) {
  mouse_.installed = options.mouse;
  InstallBios(options.mouse);
  SetMode(3);
  modeSets_ = 0;  // the boot mode set is the BIOS's, not the program's
}

void Machine::InstallBios(bool mouse) {
  // ROM: every entry point an IRET, so the bytes before any vector are plain code bytes.
  memory_.Fill(ToLinear(kBiosSegment, 0), 0x10000, 0xCF);
  for (int n = 0; n < 256; ++n) {
    memory_.Write16(VectorAddress(static_cast<uint8_t>(n)), static_cast<uint16_t>(0xFF53));
    memory_.Write16(VectorAddress(static_cast<uint8_t>(n)) + 2, kBiosSegment);
  }
  memory_.Write16(VectorAddress(0x15), kInt15Offset);
  // DOS's own handlers live in low memory.
  static constexpr uint8_t kDosVectors[] = {0x20, 0x21, 0x22, 0x23, 0x24,
                                            0x25, 0x26, 0x27, 0x28, 0x2F};
  for (uint8_t n : kDosVectors) {
    memory_.Write16(VectorAddress(n), static_cast<uint16_t>(0x1460 + n * 4));
    memory_.Write16(VectorAddress(n) + 2, 0x0070);
  }
  if (mouse) {
    memory_.Fill(ToLinear(kMouseSegment, 0), 0x400, 0xCF);
    memory_.Write16(VectorAddress(0x33), kMouseOffset);
    memory_.Write16(VectorAddress(0x33) + 2, kMouseSegment);
  } else {
    memory_.Write16(VectorAddress(0x33), 0);
    memory_.Write16(VectorAddress(0x33) + 2, 0);
  }
}

uint8_t Machine::In(uint16_t port) {
  if (auto v = vga_.In(port)) return *v;
  return 0xFF;
}

void Machine::Out(uint16_t port, uint8_t value) { vga_.Out(port, value); }

void Machine::OutWord(uint16_t port, uint16_t value) {
  Out(port, static_cast<uint8_t>(value));
  Out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

// Calls nest: after two disables, one enable leaves the lock held. The audio output must stay the
// same between the outermost pair, or Unlock would go to an object that was not locked.
void Machine::DisableInterrupts() {
  if (interruptDepth_++ == 0) {
    if (audio_) audio_->Lock();
    if (hooks_.interruptsDisabled) hooks_.interruptsDisabled();
  }
}

void Machine::EnableInterrupts() {
  // An enable without a matching disable is ignored, which keeps the depth from going negative and
  // the lock from being released twice.
  if (interruptDepth_ == 0) return;
  if (--interruptDepth_ == 0) {
    if (hooks_.interruptsEnabled) hooks_.interruptsEnabled();
    if (audio_) audio_->Unlock();
  }
}

void Machine::Delay(uint32_t milliseconds) {
  ++waits_;
  const Nanos now = clock_.Now();
  // The milliseconds are widened to Nanos before the multiplication, so long delays do not
  // overflow 32 bits.
  clock_.WaitUntil(now + Nanos{milliseconds} * kMillisecond, false);
}

void Machine::WaitForInput() {
  ++waits_;
  clock_.WaitUntil(kForever, true);
}

Picture Machine::Snapshot() {
  return BuildPicture(memory_, vga_, VideoMode(), vga::FrameTiming::FrameNumber(clock_.Now()));
}

void Machine::Interrupt(uint8_t number, Registers& r) {
  // A hook that returns false lets the built-in service run on the same register block, including
  // any changes the hook made to it.
  if (hooks_.service && hooks_.service(number, r)) return;
  switch (number) {
    case 0x10:
      VideoInterrupt(r);
      return;
    case 0x16:
      KeyboardInterrupt(r);
      return;
    case 0x21:
      dos_.Interrupt(r, [this](uint8_t n) {
        // Packs a vector as segment in the high word and offset in the low, read at call time so
        // that changed vectors are seen. The initial INT 21h vector gives 007014E4h.
        return uint32_t{memory_.Read16(VectorAddress(n))} |
               uint32_t{memory_.Read16(VectorAddress(n) + 2)} << 16;
      });
      return;
    case 0x33:
      // Without a driver the vector is null and a call would crash a real PC; here it does nothing.
      if (mouse_.installed) mouse_.Interrupt(r);
      return;
    case 0x15:
      // AT BIOS: unsupported system services return CF set and AH = 86h.
      r.Carry = true;
      r.SetAH(0x86);
      return;
    case 0x2F:
      return;  // no multiplex handler answers under plain DOS: registers unchanged
    default:
      return;
  }
}

void Machine::KeyboardInterrupt(Registers& r) {
  switch (r.AH()) {
    case 0x00:
    case 0x10:
      while (keyboard_.Empty()) WaitForInput();
      {
        // The loop above is needed because a mouse event also ends the wait, and popping requires
        // a key.
        const BiosKey k = *keyboard_.Pop();
        r.AX = static_cast<uint16_t>(k.scan << 8 | k.ascii);
      }
      return;
    case 0x01:
    case 0x11: {
      if (keyboard_.Empty()) {
        // A second empty test with no wait and no input in between: the program is polling for
        // input, so sleep until some arrives instead of spinning.
        const uint64_t activity = waits_ + vga_.Status().ReadCount();
        // Counting keys pushed, rather than keys queued, also reveals one that came and was
        // already taken.
        const uint64_t input = keyboard_.Pushed() + mouse_.Events();
        const bool polling = activity == lastEmptyKeyTestWait_ && input == lastEmptyKeyTestInput_;
        // Saved before sleeping: the wait raises waits_, so the next empty test differs and
        // returns at once, giving the program a turn after a mouse event.
        lastEmptyKeyTestWait_ = activity;
        lastEmptyKeyTestInput_ = input;
        if (polling) WaitForInput();
      }
      // Peek leaves the key queued for a later function 00h. F10, scan 44h and ASCII 0, gives AX =
      // 4400h.
      if (auto k = keyboard_.Peek()) {
        r.AX = static_cast<uint16_t>(k->scan << 8 | k->ascii);
        r.Zero = false;
      } else {
        r.Zero = true;
      }
      return;
    }
    case 0x02:
    case 0x12:
      r.SetAL(0);
      return;
    default:
      return;
  }
}

}  // namespace pc
