#pragma once
// The sound output behind the virtual PC's sound card and speaker. A front end that can play
// sound gives the machine one; without it the machine has no sound card.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pc {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts unsigned 8-bit mono output at `rate` Hz. `render` fills `count` samples and runs on the
  // output's own thread, under the output's lock. False when no device could be opened.
  virtual bool Start(uint32_t rate, std::function<void(uint8_t* samples, size_t count)> render) = 0;
  // Stops the output; when it returns, `render` is no longer running and will not run again.
  virtual void Stop() = 0;
  // Held while the program changes what `render` reads (as disabling interrupts held off the
  // card's interrupt handler).
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Whether a device can be opened at all (probed without starting output).
  virtual bool Available() = 0;
  // Called on the program's thread just before the PC speaker changes to `hz` (0 = silent), so
  // that an output that sleeps while nothing sounds can wake first.
  virtual void SpeakerChanging(uint32_t hz) { (void)hz; }
};

}  // namespace pc
