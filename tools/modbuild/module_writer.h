#pragma once
// Lays out a module in the sound kit's format (env/module_format.md) from its parts: the header,
// the instrument table, the block directory, the order list, then the patterns and the samples,
// each block on a paragraph boundary. The tune compiler writes the music with it, and tests write
// small modules with exact sample values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "env/module_format.h"

namespace tools {

struct ModuleSample {
  std::vector<int8_t> data;
  uint16_t loopStart = 0;
  uint16_t loopLength = 0;  // 0: plays once
  uint16_t rateC4 = 8363;   // playback rate of middle C, in Hz
};

struct ModuleInstrument {
  uint8_t sample = env::module_format::kNoSample;
  uint8_t volume = 64;
  uint8_t note = env::module_format::kMiddleC;
  uint8_t attack = 0, decay = 0, sustain = 0;
  int8_t sweep = 0;
  uint8_t vibDepth = 0, vibSpeed = 0, vibDelay = 0;
  int8_t finetune = 0;
};

struct ModulePattern {
  uint8_t rows = 1;
  std::vector<uint8_t> events;  // the encoded event stream
};

struct ModuleOrderEntry {
  uint8_t pattern = env::module_format::kNoPattern;
  int8_t transpose = 0;  // semitones
};

struct ModuleContents {
  std::string title;  // at most 24 bytes, CP437
  uint8_t channels = 1;
  uint8_t rowsPerOrder = 1;
  uint8_t speed = 1;  // ticks per row
  uint8_t tickRate = 70;
  uint8_t restart = 0;  // the order the song goes back to at its end
  uint8_t volume = 64;
  uint8_t amplification = 64;
  std::vector<ModuleSample> samples;
  std::vector<ModuleInstrument> instruments;  // at most kMaxInstruments; the rest are empty
  std::vector<ModulePattern> patterns;
  // One entry per channel for each order; channels an order leaves out play nothing.
  std::vector<std::vector<ModuleOrderEntry>> orders;
};

// Where one block went: pattern or sample `index`, its offset and size in bytes.
struct ModuleBlock {
  enum class Kind { Pattern, Sample } kind = Kind::Pattern;
  size_t index = 0;
  size_t offset = 0;
  size_t size = 0;
};

struct WrittenModule {
  std::vector<uint8_t> bytes;
  size_t tablesSize = 0;  // header, instruments, directory and orders
  std::vector<ModuleBlock> blocks;
};

// Patterns come first: the last sample then ends the module, so its length sets the size exactly.
// Throws std::length_error when the module would not fit in 64 KiB, std::invalid_argument when
// the contents exceed the format's counts (title, instruments, orders, channels).
WrittenModule WriteModule(const ModuleContents& contents);

}  // namespace tools
