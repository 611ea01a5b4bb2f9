// The module writer that the tune compiler and the player tests share: where it puts each block
// and what it refuses.

#include "tools/modbuild/module_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace mf = env::module_format;

// Reads a little-endian 16-bit value: the bytes 02h, 01h give 0102h, or 258. There is no bounds
// check, so `at + 1` must lie inside the module.
uint16_t Get16(const std::vector<uint8_t>& m, size_t at) {
  return static_cast<uint16_t>(m[at] | m[at + 1] << 8);
}

TEST(ModuleWriter, DirectoryPointsAtEachBlockOnAParagraph) {
  tools::ModuleContents c;
  c.title = "tune";
  c.channels = 2;
  c.samples = {{{1, 2, 3}, 0, 3, 8363}, {{-1}, 0, 0, 11025}};
  c.instruments = {{.sample = 1, .volume = 40}};
  c.patterns = {{4, {mf::kMiddleC}}, {2, {mf::kOpHit, mf::kOpHit}}};
  // The first order names one channel only: the other rests.
  c.orders = {{{1, -2}}, {{0, 0}, {1, 3}}};
  const tools::WrittenModule w = tools::WriteModule(c);
  const auto& m = w.bytes;

  EXPECT_EQ(Get16(m, mf::kLength), m.size());
  EXPECT_EQ(std::string(m.begin() + mf::kTitle, m.begin() + mf::kTitle + 4), "tune");
  EXPECT_EQ(m[mf::kInstruments + mf::kInstSample], 1);
  EXPECT_EQ(m[mf::kInstruments + mf::kInstVolume], 40);
  EXPECT_EQ(m[mf::kInstruments + mf::kInstrumentSize + mf::kInstSample], mf::kNoSample);

  // Two samples and two patterns make four directory entries of two bytes each, and the order
  // table starts right after them.
  const size_t orders = mf::kDirectory + 2 * 4;
  EXPECT_EQ(w.tablesSize, orders + 2 * 2 * mf::kOrderEntrySize);
  // The two orders as bytes, a pattern number and a transpose for each channel: pattern 1 with -2
  // becomes 1, FEh, and the channel left out of the first order becomes kNoPattern, 0.
  const uint8_t wantOrders[] = {1, 0xFE, mf::kNoPattern, 0, 0, 0, 1, 3};
  for (size_t i = 0; i < sizeof wantOrders; ++i) EXPECT_EQ(m[orders + i], wantOrders[i]) << i;

  // Patterns first, then samples; the directory lists samples, then patterns.
  ASSERT_EQ(w.blocks.size(), 4u);
  // Maps the position of a block in the file to its directory entry: file blocks 0 and 1 are the
  // patterns, listed as entries 2 and 3.
  const size_t directoryEntry[] = {2, 3, 0, 1};
  size_t end = w.tablesSize;
  for (size_t b = 0; b < 4; ++b) {
    const tools::ModuleBlock& block = w.blocks[b];
    EXPECT_EQ(block.kind,
              b < 2 ? tools::ModuleBlock::Kind::Pattern : tools::ModuleBlock::Kind::Sample);
    EXPECT_EQ(block.offset % mf::kParagraph, 0u);
    EXPECT_GE(block.offset, end);
    // Together with the two checks above, this pins each block to the first paragraph boundary at
    // or after the previous block's end, so the padding stays under one paragraph.
    EXPECT_LT(block.offset - end, mf::kParagraph);
    // The directory stores paragraph numbers, so an entry has to be multiplied back to a byte
    // offset.
    EXPECT_EQ(Get16(m, mf::kDirectory + 2 * directoryEntry[b]) * mf::kParagraph, block.offset);
    end = block.offset + block.size;
  }
  EXPECT_EQ(end, m.size()) << "the last sample ends the module";
  const size_t sample0 = w.blocks[2].offset;
  EXPECT_EQ(Get16(m, sample0 + mf::kSampleLength), 3);
  EXPECT_EQ(Get16(m, sample0 + mf::kSampleLoopLength), 3);
  EXPECT_EQ(m[sample0 + mf::kSampleHeaderSize + 2], 3);
  EXPECT_EQ(m[w.blocks[1].offset + mf::kPatternRows], 2);
  EXPECT_EQ(Get16(m, w.blocks[1].offset + mf::kPatternSize), 2);
}

TEST(ModuleWriter, RefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    void (*change)(tools::ModuleContents&);
  };
  const Case cases[] = {
      {"title of 25 bytes", [](auto& c) { c.title.assign(25, 'x'); }},
      {"nine instruments", [](auto& c) { c.instruments.resize(9); }},
      {"order wider than the channels",
       [](auto& c) {
         c.orders = {{{0, 0}, {0, 0}}};
       }},
  };
  for (const Case& k : cases) {
    tools::ModuleContents c;
    k.change(c);
    EXPECT_THROW(tools::WriteModule(c), std::invalid_argument) << k.name;
  }
  tools::ModuleContents big;
  // Each sample's 40000 bytes fit a 16-bit length, but the two together pass 65535, which is
  // reported as a length_error and not as the invalid_argument of the cases above.
  big.samples.assign(2, {std::vector<int8_t>(40000, 1)});
  EXPECT_THROW(tools::WriteModule(big), std::length_error);
}

}  // namespace
