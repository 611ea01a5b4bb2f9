/*
 * Builds the module image in one growing byte vector. The contents are checked first, then header,
 * instrument records and order list are written into zeroed tables of a size known in advance,
 * with the directory still blank. Patterns and then samples are appended at paragraph boundaries,
 * and each one's directory slot is filled with its paragraph number as it lands. The total length
 * is written last, once nothing more can be added.
 */
#include "tools/modbuild/module_writer.h"

#include <algorithm>
#include <stdexcept>

namespace tools {

namespace {

namespace mf = env::module_format;

// Stores the low byte first and drops bits above 16. Both bytes must already exist in the vector.
void Put16(std::vector<uint8_t>& m, size_t at, size_t v) {
  m[at] = static_cast<uint8_t>(v);
  m[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Rounds up to a whole paragraph; with 16-byte paragraphs 33 becomes 48 and 48 stays.
size_t Align(size_t n) { return (n + mf::kParagraph - 1) / mf::kParagraph * mf::kParagraph; }

// Runs before any byte is laid out, because the header keeps the counts in single bytes.
void Check(const ModuleContents& c) {
  auto fail = [](const std::string& what) { throw std::invalid_argument("module: " + what); };
  if (c.title.size() > mf::kTitleSize) fail("title longer than 24 bytes");
  if (c.instruments.size() > mf::kMaxInstruments) fail("more than 8 instruments");
  if (c.samples.size() > 0xFF || c.patterns.size() > 0xFF || c.orders.size() > 0xFF) {
    fail("more than 255 samples, patterns or orders");
  }
  for (const auto& order : c.orders) {
    if (order.size() > c.channels) fail("an order with more entries than channels");
  }
}

}  // namespace

WrittenModule WriteModule(const ModuleContents& c) {
  Check(c);
  WrittenModule out;
  std::vector<uint8_t>& m = out.bytes;
  // Directory slots take two bytes, so 3 samples and 5 patterns put the orders 16 bytes after its
  // start.
  const size_t ordersStart = mf::kDirectory + 2 * (c.samples.size() + c.patterns.size());
  out.tablesSize = ordersStart + c.orders.size() * c.channels * mf::kOrderEntrySize;
  m.assign(out.tablesSize, 0);
  std::copy(mf::kMagic.begin(), mf::kMagic.end(), m.begin());
  std::copy(c.title.begin(), c.title.end(), m.begin() + mf::kTitle);
  m[mf::kChannels] = c.channels;
  m[mf::kSamples] = static_cast<uint8_t>(c.samples.size());
  m[mf::kPatterns] = static_cast<uint8_t>(c.patterns.size());
  m[mf::kOrders] = static_cast<uint8_t>(c.orders.size());
  m[mf::kRestart] = c.restart;
  m[mf::kRowsPerOrder] = c.rowsPerOrder;
  m[mf::kSpeed] = c.speed;
  m[mf::kTickRate] = c.tickRate;
  m[mf::kVolume] = c.volume;
  m[mf::kAmplification] = c.amplification;

  for (size_t i = 0; i < mf::kMaxInstruments; ++i) {
    uint8_t* r = &m[mf::kInstruments + i * mf::kInstrumentSize];
    const ModuleInstrument d = i < c.instruments.size() ? c.instruments[i] : ModuleInstrument{};
    r[mf::kInstSample] = d.sample;
    if (i >= c.instruments.size()) continue;  // an unused record is all zero but its sample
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

  for (size_t o = 0; o < c.orders.size(); ++o) {
    for (size_t ch = 0; ch < c.channels; ++ch) {
      // Channels an order leaves out get the default entry, kNoPattern. Entries run by order, then
      // channel: with 4 channels, order 2, channel 1 is entry 9.
      const ModuleOrderEntry e = ch < c.orders[o].size() ? c.orders[o][ch] : ModuleOrderEntry{};
      const size_t at = ordersStart + (o * c.channels + ch) * mf::kOrderEntrySize;
      m[at] = e.pattern;
      m[at + 1] = static_cast<uint8_t>(e.transpose);
    }
  }

  auto place = [&](ModuleBlock::Kind kind, size_t index, const std::vector<uint8_t>& block) {
    const size_t at = Align(m.size());
    // Keeps the end within 65535, so offsets and the final length fit 16 bits.
    if (at / mf::kParagraph > 0xFFFF || at + block.size() > 0xFFFF) {
      throw std::length_error("module larger than 64 KiB");
    }
    m.resize(at, 0);
    m.insert(m.end(), block.begin(), block.end());
    // Samples come first in the directory although patterns are placed first.
    const size_t entry = kind == ModuleBlock::Kind::Sample ? index : c.samples.size() + index;
    Put16(m, mf::kDirectory + 2 * entry, at / mf::kParagraph);
    out.blocks.push_back({kind, index, at, block.size()});
  };
  for (size_t i = 0; i < c.patterns.size(); ++i) {
    const ModulePattern& p = c.patterns[i];
    std::vector<uint8_t> block(mf::kPatternHeaderSize);
    block[mf::kPatternRows] = p.rows;
    Put16(block, mf::kPatternSize, p.events.size());
    block.insert(block.end(), p.events.begin(), p.events.end());
    place(ModuleBlock::Kind::Pattern, i, block);
  }
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const ModuleSample& s = c.samples[i];
    std::vector<uint8_t> block(mf::kSampleHeaderSize);
    // A size cut to 16 bits here cannot get out, since place refuses a block that large.
    Put16(block, mf::kSampleLength, s.data.size());
    Put16(block, mf::kSampleLoopStart, s.loopStart);
    Put16(block, mf::kSampleLoopLength, s.loopLength);
    Put16(block, mf::kSampleRateC4, s.rateC4);
    for (int8_t v : s.data) block.push_back(static_cast<uint8_t>(v));
    place(ModuleBlock::Kind::Sample, i, block);
  }
  Put16(m, mf::kLength, m.size());
  return out;
}

}  // namespace tools
