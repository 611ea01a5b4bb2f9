#pragma once
// Layout of the sound kit's module format (described in env/module_format.md). Shared by the
// player and by the tool that builds the module, so that both read the same offsets.
// All multi-byte values are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>

namespace env::module_format {

constexpr std::array<uint8_t, 4> kMagic = {0x44, 0x53, 0x4D, 0x10};  // "DSM", 10h

// Header fields (byte offsets from the module's first byte).
constexpr size_t kTitle = 0x04;  // 24 bytes, CP437, NUL-padded
constexpr size_t kTitleSize = 24;
constexpr size_t kLength = 0x1C;         // u16: module size in bytes
constexpr size_t kChannels = 0x1E;       // u8: 1..kMaxChannels
constexpr size_t kSamples = 0x1F;        // u8: 1..kMaxSamples
constexpr size_t kPatterns = 0x20;       // u8: 1..kMaxPatterns
constexpr size_t kOrders = 0x21;         // u8: 1..kMaxOrders
constexpr size_t kRestart = 0x22;        // u8: order played after the last one
constexpr size_t kRowsPerOrder = 0x23;   // u8: 1..255
constexpr size_t kSpeed = 0x24;          // u8: initial ticks per row, 1..255
constexpr size_t kTickRate = 0x25;       // u8: ticks per second, kMinTickRate..kMaxTickRate
constexpr size_t kVolume = 0x2B;         // u8: default volume; the volume factor is volume*4-1
constexpr size_t kAmplification = 0x2C;  // u8: default amplification in sixteenths
constexpr size_t kInstruments = 0x30;    // kMaxInstruments records of kInstrumentSize bytes
constexpr size_t kDirectory = 0xB0;  // u16 paragraph offsets: samples, then patterns; then orders

constexpr size_t kMaxChannels = 8;
constexpr size_t kMaxSamples = 16;
constexpr size_t kMaxPatterns = 128;
constexpr size_t kMaxOrders = 128;
constexpr size_t kMaxInstruments = 8;
constexpr size_t kInstrumentSize = 16;
constexpr uint8_t kMinTickRate = 20;
constexpr uint8_t kMaxTickRate = 200;
constexpr size_t kParagraph = 16;
constexpr size_t kMaxLength = 0xFFFF;  // the header's length is one 16-bit word

// Instrument record fields (offsets inside one record).
constexpr size_t kInstSample = 0;     // u8: sample number, kNoSample = unused instrument
constexpr size_t kInstVolume = 1;     // u8: note volume 0..64
constexpr size_t kInstNote = 2;       // u8: note played by a hit, 0..kNoteCount-1
constexpr size_t kInstAttack = 3;     // u8: envelope rise, 1/16 volume per tick; 0 = instant
constexpr size_t kInstDecay = 4;      // u8: envelope fall, 1/16 volume per tick; 0 = none
constexpr size_t kInstSustain = 5;    // u8: level the fall stops at, 0..64
constexpr size_t kInstSweep = 6;      // i8: pitch change, 1/16 semitone per tick
constexpr size_t kInstVibDepth = 7;   // u8: vibrato depth, 1/16 semitone
constexpr size_t kInstVibSpeed = 8;   // u8: vibrato phase step per tick, 256 = one cycle
constexpr size_t kInstVibDelay = 9;   // u8: ticks before the vibrato starts
constexpr size_t kInstFinetune = 10;  // i8: pitch offset, 1/16 semitone
constexpr uint8_t kNoSample = 0xFF;

// Sample block: this header at a paragraph boundary, then `length` signed 8-bit sample values.
constexpr size_t kSampleLength = 0;      // u16: bytes of sample data, 1..
constexpr size_t kSampleLoopStart = 2;   // u16: first byte of the loop
constexpr size_t kSampleLoopLength = 4;  // u16: bytes in the loop; 0 = play once
constexpr size_t kSampleRateC4 = 6;      // u16: playback rate in Hz that sounds as middle C
constexpr size_t kSampleHeaderSize = 8;

// Pattern block: this header at a paragraph boundary, then `size` event bytes.
constexpr size_t kPatternRows = 0;  // u8: rows, 1..255; a shorter pattern repeats in its order
constexpr size_t kPatternSize = 1;  // u16: bytes of events
constexpr size_t kPatternHeaderSize = 3;

// Order record: per channel a pattern number (kNoPattern = the channel rests) and a transpose.
constexpr size_t kOrderEntrySize = 2;
constexpr uint8_t kNoPattern = 0xFF;

// Notes: 0 = C-0 (16.35 Hz) .. 95 = B-7; middle C (C-4) is 48. Pitch is kept in sixteenths.
constexpr int kNoteCount = 96;
constexpr int kMiddleC = 48;
constexpr int kPitchSteps = 16;  // pitch units per semitone

// Event bytes. "Advance" means the channel's next event is read `gap` rows later.
constexpr uint8_t kOpNoteLast = 0x5F;  // 00h..5Fh: note with the current instrument; advance
constexpr uint8_t kOpHit = 0x60;       // 60h..67h: instrument n at its own note and volume; advance
constexpr uint8_t kOpRest = 0x80;      // 80h..BFh: next event 1..64 rows later
constexpr uint8_t kOpInstrument = 0xC0;  // C0h..C7h: current instrument n (and its volume)
constexpr uint8_t kOpCut = 0xE0;         // silence the channel; advance
constexpr uint8_t kOpArpeggio = 0xE1;    // xy: cycle note, +x, +y semitones per tick; 00 = off
constexpr uint8_t kOpSlide = 0xE2;  // i8: pitch change per tick of the following notes; 0 = off
constexpr uint8_t kOpVolume =
    0xE3;                           // 0..64: volume of the following notes, and of a hit on its row
constexpr uint8_t kOpSpeed = 0xE4;  // 1..255: ticks per row from this row on
constexpr uint8_t kOpGlide = 0xE5;  // following notes glide at this rate; 0 = retrigger
constexpr uint8_t kOpGap = 0xE6;    // 1..64: rows a note or a hit advances
constexpr uint8_t kOpLastWithParameter = 0xEF;  // E7h..EFh: reserved, one parameter byte
// F0h..FFh and the gaps above: reserved, no parameter, ignored.

inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace env::module_format
