#pragma once
// The virtual PC: memory, I/O ports (VGA), BIOS/DOS/mouse interrupt services, keyboard, speaker,
// heap and console, over a clock that the front end supplies. A test builds one in a line:
//   pc::VirtualClock clock; pc::Machine machine(clock);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "pc/audio.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/picture.h"
#include "pc/registers.h"
#include "pc/speaker.h"
#include "pc/teletype.h"
#include "pc/vga/vga.h"

namespace pc {

// What a machine calls out to, fixed when it is made, so that no later setter can silently
// replace another's hook. Every member has a default, so that a table names only what it sets. The
// speaker's hook is the machine's own: it tells the audio output.
struct MachineHooks {
  // Answers a software interrupt in place of the machine: true when it handled the call. Tests
  // use it to pretend another environment or to count calls.
  std::function<bool(uint8_t number, Registers& r)> service{};
  // The outermost CLI (after the audio output's lock is taken) and the STI that ends it (before
  // the lock is released).
  std::function<void()> interruptsDisabled{}, interruptsEnabled{};
  ConsoleHooks console{};
  DosHooks dos{};
};

// The size of the drive in memory a machine gets when given none, and the web page's, in bytes:
// room for thousands of application files (a few KiB each), and what the program's free-space
// check sees.
inline constexpr int64_t kDefaultDriveBytes = 16 << 20;

struct MachineOptions {
  bool mouse = true;  // a mouse driver is installed
  // The current drive (a host directory: DirectoryVolume); none: an empty drive in memory of
  // kDefaultDriveBytes, so that a machine built without one touches no host files.
  std::shared_ptr<Volume> volume{};
  MachineHooks hooks{};
};

class Machine {
 public:
  explicit Machine(Clock& clock, MachineOptions options = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& Time() { return clock_; }
  Memory& Mem() { return memory_; }
  const Memory& Mem() const { return memory_; }
  vga::Vga& Video() { return vga_; }
  const vga::Vga& Video() const { return vga_; }
  Keyboard& Keys() { return keyboard_; }
  MouseDriver& Mouse() { return mouse_; }
  Speaker& SpeakerUnit() { return speaker_; }
  Dos& DosServices() { return dos_; }
  Heap& ConventionalHeap() { return heap_; }
  Console& Con() { return console_; }
  // The sound output, when the front end has one (none: no sound card).
  AudioOutput* Audio() { return audio_; }
  void SetAudio(AudioOutput* audio) { audio_ = audio; }

  // I/O ports. Unknown ports read FFh and ignore writes.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);
  // A 16-bit OUT: low byte to port, high byte to port + 1 (CRTC index and value in one write).
  void OutWord(uint16_t port, uint16_t value);

  // Software interrupt with a register block: 10h video, 16h keyboard, 21h DOS, 15h, 2Fh, 33h.
  // The service hook, when given, answers first.
  void Interrupt(uint8_t number, Registers& r);

  // CLI / STI. The sound output takes its lock here, as disabling interrupts held off the mixer.
  void DisableInterrupts();
  void EnableInterrupts();

  // Waits used by the services; they count as the program doing something (see KeyPressed).
  void Delay(uint32_t milliseconds);
  void WaitForInput();  // until a key or mouse event arrives (or Shutdown)
  uint64_t WaitCount() const { return waits_; }

  // Video mode sets so far (INT 10h AH=00h); 0 until the program first sets a mode.
  uint64_t ModeSets() const { return modeSets_; }
  uint8_t VideoMode() const { return memory_.Read8(kBdaVideoMode); }

  // The front-end picture at this moment.
  Picture Snapshot();

 private:
  // The video BIOS, a function per INT 10h service (pc/video_bios.cpp).
  void VideoInterrupt(Registers& r);
  void SetMode(uint8_t mode);                                         // 00h
  void SetCursorShape(uint8_t start, uint8_t end);                    // 01h
  void SetCursorPosition(uint8_t page, uint8_t column, uint8_t row);  // 02h
  TeletypeCursor PageCursor(uint8_t page) const;                      // 03h
  // 06h/07h: the window top,left - bottom,right (0-based, inclusive) up or down by `lines` (0:
  // all of it), the lines that come in blank in attribute `blank`.
  void ScrollWindow(bool up, uint8_t lines, uint8_t blank, uint8_t top, uint8_t left,
                    uint8_t bottom, uint8_t right);
  // 09h/0Ah: `count` cells from page's cursor on get `c` (and `attribute`, when given).
  void WriteCells(uint8_t page, uint8_t c, std::optional<uint8_t> attribute, uint16_t count);
  void TeletypeOutput(uint8_t c);                         // 0Eh, page 0
  void PaletteService(Registers& r);                      // 10h
  void AdapterInformation(Registers& r);                  // 12h, 1Ah, 1Ch
  Linear CellAddress(uint8_t column, uint8_t row) const;  // in the current mode's text buffer
  void KeyboardInterrupt(Registers& r);
  void InstallBios(bool mouse);

  Clock& clock_;
  MachineHooks hooks_;  // service and interrupts; the console's and DOS's parts are moved to them
  Memory memory_;
  vga::Vga vga_;
  Keyboard keyboard_;
  MouseDriver mouse_;
  Speaker speaker_;
  Dos dos_;
  Heap heap_;
  Console console_;
  AudioOutput* audio_ = nullptr;
  uint64_t waits_ = 0;
  uint64_t modeSets_ = 0;
  uint64_t lastEmptyKeyTestWait_ = UINT64_MAX;  // WaitCount at the last key test that found none
  uint64_t lastEmptyKeyTestInput_ = 0;
  int interruptDepth_ = 0;
  friend class Console;
};

// Conventional memory given to the heap: 0x10000 (64 KiB, above DOS and the program) to 0x9FFFF.
constexpr Linear kHeapStart = 0x10000;
constexpr Linear kHeapEnd = 0xA0000;
// Where the INT 15h vector points: the BIOS's system-services entry F000:F859.
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kInt15Offset = 0xF859;
// The mouse driver's entry point when installed.
constexpr uint16_t kMouseSegment = 0xC800;
constexpr uint16_t kMouseOffset = 0x0120;

}  // namespace pc
