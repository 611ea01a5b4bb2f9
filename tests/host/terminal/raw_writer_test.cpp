// The frame writer's room: bytes past its buffer go on to the frame's string in order, and
// nothing is written past the buffer's end (the sanitizer build would catch that).

#include "host/terminal/raw_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using host::terminal::RawWriter;

// The buffer sits in a larger one between guard bytes, which must survive every frame.
class FrameWriter : public ::testing::TestWithParam<size_t> {
 protected:
  static constexpr size_t kGuard = 8;
  static constexpr char kGuardByte = '#';
  FrameWriter() : storage_(GetParam() + 2 * kGuard, kGuardByte) {}

  RawWriter Writer() { return RawWriter(storage_.data() + kGuard, GetParam()); }
  bool GuardsIntact() const {
    return storage_.substr(0, kGuard) == std::string(kGuard, kGuardByte) &&
           storage_.substr(kGuard + GetParam()) == std::string(kGuard, kGuardByte);
  }

 private:
  std::string storage_;
};

TEST_P(FrameWriter, OverfilledPassesEveryByteOnInOrder) {
  RawWriter w = Writer();
  std::string frame = "kept";  // a frame is appended to what the string held
  std::string expected = frame;
  w.Begin(frame);
  for (int round = 0; round < 40; ++round) {
    const std::string text = "\x1b[" + std::to_string(round) + ";1H";
    w.append(text.data(), text.size());
    w.push_back(static_cast<char>('a' + round % 26));
    w.AppendFromFour("\xe2\x94\x80?", 3);  // a three-byte glyph from a padded entry
    const std::string big(GetParam() + 3, static_cast<char>('A' + round % 26));  // never fits
    w.append(big.data(), big.size());
    expected += text + static_cast<char>('a' + round % 26) + "\xe2\x94\x80" + big;
  }
  w.Finish();
  EXPECT_EQ(frame, expected);
  EXPECT_TRUE(GuardsIntact());
  // The next frame starts empty.
  std::string next;
  w.Begin(next);
  w.push_back('x');
  w.Finish();
  EXPECT_EQ(next, "x");
}

// Room for one padded glyph, a little more, and the renderer's own.
INSTANTIATE_TEST_SUITE_P(Capacities, FrameWriter, ::testing::Values(4, 5, 7, 64, 256 * 1024));

}  // namespace
