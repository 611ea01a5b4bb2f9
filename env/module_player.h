#pragma once
// The module player behind the sound kit: renders a module in the format of env/module_format.md
// into unsigned 8-bit mono samples. It reads the module in place from the bytes it is given (the
// sound kit gives it the machine's memory from the module's segment on), keeps all of its state
// in one caller-owned PlaybackContext, and does no I/O; the caller decides which thread renders
// and when (the sound kit does it from the audio output's callback, under its lock).
//
//   PlaybackContext context;
//   StartPlayback(context, moduleBytes, 18050);  // 0 when the module was accepted
//   RenderPlayback(context, buffer, count);           // as often as the output wants samples
//   StopPlayback(context);

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "env/module_format.h"

namespace env {

// StartPlayback results.
enum PlaybackResult : uint16_t {
  kPlaybackStarted = 0,
  kPlaybackBadMagic = 2,   // the module does not begin with 44h 53h 4Dh 10h
  kPlaybackBadModule = 3,  // a count, offset or length points outside the module
  kPlaybackBadRate = 4,    // sample rate below 1000 Hz or above 65535 Hz
};

// One mixer channel: the pattern it reads and the voice it sounds.
struct PlaybackChannel {
  // Pattern stream.
  uint32_t patternStart;  // module byte offset of the first event byte, 0..65535; 0 = no pattern
  uint16_t patternSize;   // event bytes in the pattern, 0..65535
  uint16_t readPosition;  // event bytes consumed so far, 0..patternSize
  uint8_t patternRows;    // rows in the pattern, 1..255 (it repeats when the order is longer)
  uint8_t patternRow;     // current row inside the pattern, 0..patternRows-1
  uint8_t waitRows;       // rows to pass before the next event is read, 0..255
  uint8_t gap;            // rows a note or hit advances, 1..64
  int8_t transpose;       // semitones added to notes by the current order, -128..127
  uint8_t instrument;     // current instrument, 0..kMaxInstruments-1
  uint8_t noteVolume;     // volume given to the next note, 0..64
  uint8_t arpeggioUp1;    // first arpeggio step in semitones, 0..15 (0 with arpeggioUp2 0: off)
  uint8_t arpeggioUp2;    // second arpeggio step in semitones, 0..15
  int8_t slide;           // pitch change per tick of the following notes, 1/16 semitone, -128..127
  uint8_t glide;          // legato glide rate in 1/16 semitone per tick, 0..255; 0 = retrigger

  // Voice: the sample being played, read in place.
  const int8_t* data;   // first sample byte, inside the module's bytes; null = silent voice
  uint64_t position;    // play position in samples, 48.16 fixed point, < end
  uint64_t end;         // sample length, 48.16 fixed point (length << 16)
  uint64_t loopStart;   // loop start, 48.16 fixed point
  uint64_t loopLength;  // loop length, 48.16 fixed point; 0 = the sample plays once
  uint32_t step;        // position advance per output sample, 16.16 fixed point
  uint16_t rateC4;      // sample's playback rate for middle C in Hz, 1..65535

  // Envelope and pitch of the sounding note (instrument values copied when it starts).
  uint16_t envelope;       // current volume in 1/16 units, 0..1024 (64 = full volume)
  uint16_t envelopeTop;    // volume the attack rises to, 1/16 units, 0..1024
  uint16_t envelopeFloor;  // sustain level the decay stops at, 1/16 units, 0..1024
  uint8_t attack;          // rise per tick in 1/16 volume, 0..255; 0 = starts at the top
  uint8_t decay;           // fall per tick in 1/16 volume, 0..255; 0 = holds
  bool attacking;          // envelope still rising
  int16_t pitch;           // note pitch in 1/16 semitones, 0..kNoteCount*16-1
  int16_t targetPitch;     // pitch a glide moves towards, same unit and range
  int16_t sweepOffset;     // pitch moved by the instrument's sweep so far, 1/16 semitones
  int8_t sweep;            // instrument sweep per tick, 1/16 semitones, -128..127
  uint8_t vibratoDepth;    // 1/16 semitones, 0..255
  uint8_t vibratoSpeed;    // phase step per tick, 256 = one cycle
  uint8_t vibratoDelay;    // ticks before vibrato starts, 0..255
  uint8_t vibratoPhase;    // 0..255 = one cycle
  uint16_t noteTicks;      // ticks since the note started, 0..65535 (saturates)
};

struct PlaybackContext {
  // Where the module lies: read in place, so its bytes must outlive the playback.
  const uint8_t* module;  // the module's first byte
  uint32_t moduleLength;  // module size in bytes from its header, kDirectory..65535

  // Header values.
  uint8_t channelCount;  // 1..kMaxChannels
  uint8_t sampleCount;   // 1..kMaxSamples
  uint8_t patternCount;  // 1..kMaxPatterns
  uint8_t orderCount;    // 1..kMaxOrders
  uint8_t restartOrder;  // 0..orderCount-1
  uint8_t rowsPerOrder;  // 1..255
  uint32_t ordersStart;  // module byte offset of the order table

  // Output timing.
  uint32_t rate;             // output samples per second, 1000..65535
  uint32_t tickRate;         // ticks per second, kMinTickRate..kMaxTickRate
  uint32_t tickLength;       // output samples per tick: rate / tickRate rounded, 5..3277
  uint32_t tickSamplesLeft;  // output samples left in the current tick, 0..tickLength

  // Song position.
  uint8_t order;         // current order, 0..orderCount-1
  uint8_t row;           // row in the order, 0..rowsPerOrder-1
  uint8_t tick;          // tick in the row, 0..speed-1
  uint8_t speed;         // ticks per row, 1..255
  uint64_t ticksPlayed;  // ticks since the start, for tests and tools

  // The kit's two levels; RenderPlayback reads them at every block, so a change is heard at once.
  uint8_t VolumeFactor;   // 0..255: every channel is scaled by VolumeFactor / 256
  uint8_t Amplification;  // 0..255: output gain in sixteenths; below 16 plays as 16

  bool playing;  // StartPlayback succeeded and StopPlayback has not run

  std::array<PlaybackChannel, module_format::kMaxChannels> channels;  // channelCount in use

  // Mixing scratch: one block of summed channels, in 1/1024 output steps.
  std::array<int32_t, 512> mix;
};

// Checks the module that begins `bytes` and starts it at its first order, with both levels set
// from the module's header. `bytes` may run on past the module (the length in its header says
// where it ends), not stop short of it. Returns kPlaybackStarted or the reason it refused; on
// refusal the context is left not playing.
uint16_t StartPlayback(PlaybackContext& context, std::span<const uint8_t> bytes, uint32_t rate);

// Fills `count` unsigned 8-bit samples (128 = silence). Not playing: silence.
void RenderPlayback(PlaybackContext& context, uint8_t* out, size_t count);

// Ends playback; RenderPlayback gives silence afterwards.
void StopPlayback(PlaybackContext& context);

// Position advance per output sample (16.16) for a sample at `rateC4` Hz sounding as middle C,
// played at `pitch` (1/16 semitones from C-0) into `rate` Hz.
uint32_t PitchStep(uint16_t rateC4, int pitch, uint32_t rate);

}  // namespace env
