#pragma once
// Builds small modules in the kit's format by hand, for tests that need exact sample values
// (a constant sample makes every output sample predictable).

#include <cstdint>
#include <utility>
#include <vector>

#include "env/module_format.h"

namespace test {

struct TestSample {
  std::vector<int8_t> data;
  uint16_t loopStart = 0;
  uint16_t loopLength = 0;  // 0: plays once
  uint16_t rateC4 = 8363;
};

struct TestInstrument {
  uint8_t sample = 0;
  uint8_t volume = 64;
  uint8_t note = env::module_format::kMiddleC;
  uint8_t attack = 0, decay = 0, sustain = 0;
  int8_t sweep = 0;
  uint8_t vibDepth = 0, vibSpeed = 0, vibDelay = 0;
  int8_t finetune = 0;
};

struct TestPattern {
  uint8_t rows = 1;
  std::vector<uint8_t> events;
};

struct TestModule {
  uint8_t channels = 1;
  uint8_t rowsPerOrder = 1;
  uint8_t speed = 1;
  uint8_t tickRate = 70;
  uint8_t restart = 0;
  uint8_t volume = 64;
  uint8_t amplification = 64;
  std::vector<TestSample> samples;
  std::vector<TestInstrument> instruments;
  std::vector<TestPattern> patterns;
  std::vector<std::vector<std::pair<uint8_t, int8_t>>> orders;  // per channel: pattern, transpose

  std::vector<uint8_t> Build() const {
    namespace mf = env::module_format;
    const size_t ordersStart = mf::kDirectory + 2 * (samples.size() + patterns.size());
    std::vector<uint8_t> m(ordersStart + orders.size() * channels * 2, 0);
    std::copy(mf::kMagic.begin(), mf::kMagic.end(), m.begin());
    m[mf::kChannels] = channels;
    m[mf::kSamples] = static_cast<uint8_t>(samples.size());
    m[mf::kPatterns] = static_cast<uint8_t>(patterns.size());
    m[mf::kOrders] = static_cast<uint8_t>(orders.size());
    m[mf::kRestart] = restart;
    m[mf::kRowsPerOrder] = rowsPerOrder;
    m[mf::kSpeed] = speed;
    m[mf::kTickRate] = tickRate;
    m[mf::kVolume] = volume;
    m[mf::kAmplification] = amplification;
    for (size_t i = 0; i < mf::kMaxInstruments; ++i) {
      uint8_t* r = &m[mf::kInstruments + i * mf::kInstrumentSize];
      if (i >= instruments.size()) {
        r[mf::kInstSample] = mf::kNoSample;
        continue;
      }
      const TestInstrument& d = instruments[i];
      r[mf::kInstSample] = d.sample;
      r[mf::kInstVolume] = d.volume;
      r[mf::kInstNote] = d.note;
      r[mf::kInstAttack] = d.attack;
      r[mf::kInstDecay] = d.decay;
      r[mf::kInstSustain] = d.sustain;
      r[mf::kInstSweep] = static_cast<uint8_t>(d.sweep);
      r[mf::kInstVibDepth] = d.vibDepth;
      r[mf::kInstVibSpeed] = d.vibSpeed;
      r[mf::kInstVibDelay] = d.vibDelay;
      r[mf::kInstFinetune] = static_cast<uint8_t>(d.finetune);
    }
    for (size_t o = 0; o < orders.size(); ++o) {
      for (size_t c = 0; c < channels; ++c) {
        const auto entry =
            c < orders[o].size() ? orders[o][c] : std::pair<uint8_t, int8_t>{mf::kNoPattern, 0};
        m[ordersStart + (o * channels + c) * 2] = entry.first;
        m[ordersStart + (o * channels + c) * 2 + 1] = static_cast<uint8_t>(entry.second);
      }
    }
    auto put16 = [](std::vector<uint8_t>& v, size_t at, size_t value) {
      v[at] = static_cast<uint8_t>(value);
      v[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    auto place = [&](size_t index, const std::vector<uint8_t>& block) {
      m.resize((m.size() + 15) / 16 * 16, 0);
      put16(m, mf::kDirectory + 2 * index, m.size() / 16);
      m.insert(m.end(), block.begin(), block.end());
    };
    for (size_t i = 0; i < samples.size(); ++i) {
      std::vector<uint8_t> block(mf::kSampleHeaderSize);
      put16(block, mf::kSampleLength, samples[i].data.size());
      put16(block, mf::kSampleLoopStart, samples[i].loopStart);
      put16(block, mf::kSampleLoopLength, samples[i].loopLength);
      put16(block, mf::kSampleRateC4, samples[i].rateC4);
      for (int8_t v : samples[i].data) block.push_back(static_cast<uint8_t>(v));
      place(i, block);
    }
    for (size_t i = 0; i < patterns.size(); ++i) {
      std::vector<uint8_t> block(mf::kPatternHeaderSize);
      block[mf::kPatternRows] = patterns[i].rows;
      put16(block, mf::kPatternSize, patterns[i].events.size());
      block.insert(block.end(), patterns[i].events.begin(), patterns[i].events.end());
      place(samples.size() + i, block);
    }
    put16(m, mf::kLength, m.size());
    return m;
  }
};

// A constant looped sample: every output sample of a note on it is predictable.
inline TestSample Constant(int8_t value) { return TestSample{{value}, 0, 1, 8363}; }

}  // namespace test
