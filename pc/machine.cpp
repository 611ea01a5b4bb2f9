/*
 * Answers a program's software interrupts, port accesses and waits by working on emulated memory,
 * the VGA unit, the keyboard queue and the clock. Construction fills the vector table and enters
 * text mode 3, so the BIOS data area is filled in before the first service call. Interrupt offers
 * each call to the service hook, then dispatches on its number. The video services keep mode and
 * cursor state in the BIOS data area and pass cursor changes on to the CRT controller. Delay and
 * WaitForInput share a wait counter with the keyboard service, which uses it to recognise idle
 * polling.
 */
#include "pc/machine.h"

#include <algorithm>

#include "pc/memory_volume.h"

namespace pc {

namespace {

Linear TextBase(uint8_t mode) { return mode == 7 ? kMonoText : kColourText; }

// VGA BIOS cursor emulation: shapes given for 8-line CGA cells are scaled to 16-line cells, so
// that the usual 6-7 underline lands on lines 13-14 and 4-7 becomes the lower half.
void EmulateCursor(uint8_t& start, uint8_t& end, uint8_t height) {
  // Start bit 5 hides the cursor, so such a shape passes through unscaled, as do shapes already
  // given in 16-line terms: the monochrome 0Bh-0Ch has start > 7.
  if ((start & 0x20) || height <= 8 || start > 7 || end > 7 || start > end) return;
  if (end == 7) {
    end = static_cast<uint8_t>(height - 2);
    start = start >= 6 ? static_cast<uint8_t>(height - 3) : static_cast<uint8_t>(start * 2);
  } else {
    // Each 8-line scan line becomes two, so 2-3 turns into 4-7.
    start = static_cast<uint8_t>(start * 2);
    end = static_cast<uint8_t>(end * 2 + 1);
  }
}

}  // namespace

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
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int n = 0; n < 256; ++n) {
    memory_.Write16(VectorAddress(static_cast<uint8_t>(n)), static_cast<uint16_t>(0xFF53));
    memory_.Write16(VectorAddress(static_cast<uint8_t>(n)) + 2, kBiosSegment);
  }
  // Only the offset changes; the segment F000h written by the loop above still applies.
  memory_.Write16(VectorAddress(0x15), kInt15Offset);
  // DOS's own handlers live in low memory.
  for (uint8_t n : {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2F}) {
    // Gives each DOS vector a distinct offset: 21h becomes 0070:14E4, from 1460h + 84h.
    memory_.Write16(VectorAddress(n), static_cast<uint16_t>(0x1460 + n * 4));
    memory_.Write16(VectorAddress(n) + 2, 0x0070);
  }
  if (mouse) {
    // The 400h bytes from C8000h include the entry point at C8120h, so the vector set next leads
    // to an IRET.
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

void Machine::SetCursorShape(uint8_t start, uint8_t end) {
  memory_.Write16(kBdaCursorShape, static_cast<uint16_t>(start << 8 | end));
  uint8_t s = start & 0x3F, e = end & 0x1F;
  EmulateCursor(s, e, memory_.Read8(kBdaCharHeight));
  vga_.CrtController().SetRegister(vga::Crtc::kCursorStart, s);
  vga_.CrtController().SetRegister(vga::Crtc::kCursorEnd, e);
}

void Machine::SetCursorPosition(uint8_t page, uint8_t column, uint8_t row) {
  page &= 7;
  memory_.Write8(kBdaCursorPos + page * 2, column);
  memory_.Write8(kBdaCursorPos + page * 2 + 1, row);
  if (page == memory_.Read8(kBdaActivePage)) {
    // The CRTC counts character cells, not bytes, hence the halved page offset. On page 0, row 24,
    // column 79 is cell 1999 = 07CFh, sent as 07h and CFh. A cursor set on an inactive page is
    // only recorded.
    const uint16_t location =
        static_cast<uint16_t>(memory_.Read16(kBdaPageOffset) / 2 + row * 80 + column);
    vga_.CrtController().SetRegister(vga::Crtc::kCursorLocationHigh,
                                     static_cast<uint8_t>(location >> 8));
    vga_.CrtController().SetRegister(vga::Crtc::kCursorLocationLow, static_cast<uint8_t>(location));
  }
}

void Machine::SetMode(uint8_t mode) {
  // Bit 7 asks for the screen contents to be kept: 83h is mode 3 without clearing.
  const bool keepMemory = mode & 0x80;
  mode &= 0x7F;
  if (mode != 7) mode = 3;  // the text modes this machine offers; others fall back to 80x25 colour
  const Linear base = TextBase(mode);
  if (!keepMemory) {
    // 0720h is a space (20h, low byte) with attribute 07h, light grey on black; the whole 32 KiB
    // window is cleared, not just the visible page.
    for (Linear a = base; a < base + kTextWindow; a += 2) memory_.Write16(a, 0x0720);
  }
  vga_.LoadTextMode(mode);
  memory_.Write8(kBdaVideoMode, mode);
  memory_.Write16(kBdaColumns, 80);
  memory_.Write16(kBdaPageSize, 0x1000);
  memory_.Write16(kBdaPageOffset, 0);
  for (int i = 0; i < 16; ++i) memory_.Write8(kBdaCursorPos + i, 0);
  memory_.Write8(kBdaActivePage, 0);
  memory_.Write16(kBdaCrtcPort, mode == 7 ? 0x3B4 : 0x3D4);
  memory_.Write8(kBdaModeControl, 0x29);
  memory_.Write8(kBdaRows, 24);
  memory_.Write16(kBdaCharHeight, 16);
  memory_.Write8(kBdaEgaMisc, 0x60);
  memory_.Write8(kBdaVgaFlags, 0x11);
  // These calls come after the writes above because they read the character height, active page
  // and page offset back from the data area. With a height still at 0, the 6-7 cursor would go
  // unscaled.
  SetCursorShape(mode == 7 ? 0x0B : 0x06, mode == 7 ? 0x0C : 0x07);
  SetCursorPosition(0, 0, 0);
  ++modeSets_;
}

void Machine::VideoInterrupt(Registers& r) {
  const uint8_t mode = VideoMode();
  const Linear base = TextBase(mode);
  // Two bytes per cell: row 1, column 5 lies 170 bytes in, at B80AAh in colour mode.
  auto cellAt = [&](uint8_t column, uint8_t row) { return base + (row * 80 + column) * 2; };
  switch (r.AH()) {
    case 0x00:
      SetMode(r.AL());
      return;
    case 0x01:
      SetCursorShape(r.CH(), r.CL());
      return;
    case 0x02:
      SetCursorPosition(r.BH(), r.DL(), r.DH());
      return;
    case 0x03: {
      const uint8_t page = r.BH() & 7;
      r.SetDL(memory_.Read8(kBdaCursorPos + page * 2));
      r.SetDH(memory_.Read8(kBdaCursorPos + page * 2 + 1));
      r.CX = memory_.Read16(kBdaCursorShape);
      return;
    }
    case 0x05:
      memory_.Write8(kBdaActivePage, r.AL() & 7);
      return;
    case 0x06:
    case 0x07: {  // scroll the window CH,CL - DH,DL up (06h) or down (07h) by AL lines
      const int top = r.CH(), left = r.CL();
      const int bottom = std::min<int>(r.DH(), 24), right = std::min<int>(r.DL(), 79);
      if (top > bottom || left > right) return;
      const int height = bottom - top + 1;
      // Zero, or more lines than the window has, blanks it all: lines equals height, so the copy
      // branch is not taken.
      const int lines = r.AL() == 0 || r.AL() > height ? height : r.AL();
      const bool up = r.AH() == 0x06;
      for (int i = 0; i < height; ++i) {
        // Rows are visited in the direction that reads each source before it is overwritten.
        // Scrolling rows 0-24 up by 1 copies row 1 to 0, then 2 to 1, and blanks row 24; down
        // starts with 23 to 24.
        const int row = up ? top + i : bottom - i;
        const int from = up ? row + lines : row - lines;
        for (int c = left; c <= right; ++c) {
          const Linear dst = cellAt(static_cast<uint8_t>(c), static_cast<uint8_t>(row));
          if (i < height - lines) {
            memory_.Write16(
                dst, memory_.Read16(cellAt(static_cast<uint8_t>(c), static_cast<uint8_t>(from))));
          } else {
            memory_.Write16(dst, static_cast<uint16_t>(r.BH() << 8 | 0x20));
          }
        }
      }
      return;
    }
    case 0x08: {
      const uint8_t page = r.BH() & 7;
      const Linear at = cellAt(memory_.Read8(kBdaCursorPos + page * 2),
                               memory_.Read8(kBdaCursorPos + page * 2 + 1));
      r.AX = memory_.Read16(at);
      return;
    }
    case 0x09:
    case 0x0A: {
      const uint8_t page = r.BH() & 7;
      Linear at = cellAt(memory_.Read8(kBdaCursorPos + page * 2),
                         memory_.Read8(kBdaCursorPos + page * 2 + 1));
      // The run continues into the next row at the right edge, since rows are contiguous. The
      // cursor stays put, and CX = 0 writes nothing.
      for (int i = 0; i < r.CX; ++i, at += 2) {
        memory_.Write8(at, r.AL());
        if (r.AH() == 0x09) memory_.Write8(at + 1, r.BL());
      }
      return;
    }
    case 0x0E: {  // teletype in the cell's existing attribute
      uint8_t column = memory_.Read8(kBdaCursorPos), row = memory_.Read8(kBdaCursorPos + 1);
      switch (r.AL()) {
        case 0x0D:
          column = 0;
          break;
        case 0x0A:
          ++row;
          break;
        case 0x08:
          if (column > 0) --column;
          break;
        case 0x07:
          break;
        default:
          memory_.Write8(cellAt(column, row), r.AL());
          // Writing in column 79 wraps at once, so the cursor is already on the next row before
          // another character arrives.
          if (++column >= 80) {
            column = 0;
            ++row;
          }
      }
      if (row > 24) {
        // Scrolls rows 0-24, columns 0-79 up one line through function 06h, with a separate
        // register block so the caller's registers survive. The new line takes the attribute of
        // the bottom row's first cell.
        Registers s;
        s.AX = 0x0601;
        s.BX = static_cast<uint16_t>(memory_.Read8(cellAt(0, 24) + 1) << 8);
        s.CX = 0;
        s.DX = 0x184F;
        VideoInterrupt(s);
        row = 24;
      }
      SetCursorPosition(0, column, row);
      return;
    }
    case 0x0F:
      r.SetAL(mode);
      r.SetAH(80);
      r.SetBH(memory_.Read8(kBdaActivePage));
      return;
    case 0x10:  // palette: 00h set register, 03h blink, 10h set DAC, 15h read DAC
      switch (r.AL()) {
        case 0x00:
          vga_.Attributes().SetRegister(r.BL() & 0x0F, r.BH());
          return;
        case 0x03: {
          auto& ac = vga_.Attributes();
          const uint8_t mc = ac.Register(vga::AttributeController::kModeControl);
          // Bit 3 chooses between blinking text and bright backgrounds; the other mode control
          // bits are kept.
          ac.SetRegister(vga::AttributeController::kModeControl,
                         static_cast<uint8_t>(r.BL() ? mc | 0x08 : mc & ~0x08));
          return;
        }
        case 0x10:
          // DAC components are 6 bits wide, so 64 becomes 0. Function 15h returns them in the same
          // registers.
          vga_.DacUnit().Entries()[r.BL()] = {static_cast<uint8_t>(r.DH() & 63),
                                              static_cast<uint8_t>(r.CH() & 63),
                                              static_cast<uint8_t>(r.CL() & 63)};
          return;
        case 0x15: {
          const auto& e = vga_.DacUnit().Entries()[r.BL()];
          r.SetDH(e.red);
          r.SetCH(e.green);
          r.SetCL(e.blue);
          return;
        }
        default:
          return;
      }
    case 0x12:
      if (r.BL() == 0x10) {  // EGA information: colour, 256 KiB, switch settings
        r.BX = 0x0003;
        r.CX = 0x0009;
      } else if (r.BL() == 0x32) {  // video addressing: supported
        r.SetAL(0x12);
      }
      return;
    case 0x1A:
      if (r.AL() == 0x00) {  // display combination: VGA with colour analog display
        // Echoing the function number in AL is how a program learns that the call is supported.
        r.SetAL(0x1A);
        r.BX = 0x0008;
      }
      return;
    case 0x1C:
      if (r.AL() == 0x00) {  // state buffer size in 64-byte blocks
        r.SetAL(0x1C);
        // 0Dh blocks make 832 bytes.
        r.BX = 0x000D;
      }
      return;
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
