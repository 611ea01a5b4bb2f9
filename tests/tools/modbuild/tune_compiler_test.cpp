// The tune compiler: what it refuses (with the line), and that the player hears the rows as
// they are written in the source.

#include "tools/modbuild/tune_compiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "env/module_player.h"

namespace {

const std::string kHead = R"(
title "TEST"
tickrate 70
speed 1
rows 32
bar 16
channels 2
sample sq pulse 50% cycle 8
sample ns noise length 64 rate 9000
instrument lead sample sq volume 40
instrument kick sample sq volume 50 note C-3
instrument hat sample ns volume 20 note C-6
)";

struct Heard {
  int row;
  int note;  // -1: silence began
  bool operator==(const Heard&) const = default;
};

// Lets gtest print a readable list when two vectors of Heard differ.
std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "row " << h.row << " note " << h.note;
}

// Plays a compiled module one tick (= one row at speed 1) at a time and notes on which rows a
// channel starts a note or falls silent.
std::vector<Heard> Listen(const std::vector<uint8_t>& module, int channel, int rows) {
  auto context = std::make_unique<env::PlaybackContext>();
  // EXPECT rather than ASSERT, because ASSERT macros return without a value and this function
  // returns a vector.
  EXPECT_EQ(env::StartPlayback(*context, module, 18050), env::kPlaybackStarted);
  std::vector<Heard> heard;
  std::vector<uint8_t> block(1);
  bool sounding = false;
  for (int row = 0; row < rows; ++row) {
    env::RenderPlayback(*context, block.data(), 1);  // starts the tick
    const env::PlaybackChannel& ch = context->channels[static_cast<size_t>(channel)];
    // A tick count of 1 means the note began in this tick, so a repeated note of the same pitch is
    // still heard as a new one.
    if (ch.data != nullptr && ch.noteTicks == 1) {
      // Dividing by 16 drops the fraction of a semitone: C-4 is 48, so pitches 768 to 783 count as
      // C-4.
      heard.push_back({row, ch.pitch / 16});
    } else if (ch.data == nullptr && sounding) {
      // Reported once, on the row where sound stops; a channel that has not sounded yet gives no
      // entry.
      heard.push_back({row, -1});
    }
    sounding = ch.data != nullptr;
    // Finishes the tick, so the next one-sample render begins the following row.
    std::vector<uint8_t> rest(context->tickSamplesLeft);
    env::RenderPlayback(*context, rest.data(), rest.size());
  }
  return heard;
}

TEST(TuneCompiler, NotesLandOnTheRowsTheSourceGivesThem) {
  const auto tune = tools::CompileTune(kHead + R"(
pattern melody
  @lead C-4 D-4*3 E-4*2 F-4 .*2 G-4*5 A-4*2 |
  A-4*2 x3 B-4 .*4 step=2 C-5*2 step=1 ^ |
pattern drums
  kick*3 hat kick*2 hat*2 x2 kick hat*3 hat vol=10 hat |
  step=4 kick x4 | 
order melody drums
)");
  ASSERT_EQ(tune.error, "");
  // The dots hold a note: F-4 starts at row 6 and G-4 not before row 9. "A-4*2 x3" strikes at 16,
  // 18 and 20. Under step=2, C-5*2 lasts four rows, 27 to 30, and ^ silences row 31. Row 32 is the
  // song starting over, which is why 33 rows are played.
  const std::vector<Heard> melody = {{0, 48},  {1, 50},  {4, 52},  {6, 53},  {9, 55},
                                     {14, 57}, {16, 57}, {18, 57}, {20, 57}, {22, 59},
                                     {27, 60}, {31, -1}, {32, 48}};
  EXPECT_EQ(Listen(tune.module, 0, 33), melody);
  // Hits use the note of their instrument, 36 for kick and 72 for hat. With step=4 the four kicks
  // fall on rows 16, 20, 24 and 28.
  const std::vector<Heard> drums = {{0, 36},  {3, 72},  {4, 36},  {6, 72},  {8, 72},
                                    {10, 36}, {11, 72}, {14, 72}, {15, 72}, {16, 36},
                                    {20, 36}, {24, 36}, {28, 36}, {32, 36}};
  EXPECT_EQ(Listen(tune.module, 1, 33), drums);
}

TEST(TuneCompiler, OrdersTransposeNotesButNotHits) {
  const auto tune = tools::CompileTune(kHead + R"(
pattern melody rows 16
  @lead C-4*8 kick*8 |
order melody+7 melody-12
)");
  ASSERT_EQ(tune.error, "");
  // The lead's C-4 moves from 48 to 55 with +7 and to 36 with -12, while the kick stays at 36 in
  // both channels.
  EXPECT_EQ(Listen(tune.module, 0, 9), (std::vector<Heard>{{0, 55}, {8, 36}}));
  EXPECT_EQ(Listen(tune.module, 1, 9), (std::vector<Heard>{{0, 36}, {8, 36}}));
}

TEST(TuneCompiler, CountsTheSongsTicksAsThePlayerPlaysThem) {
  const auto tune = tools::CompileTune(kHead + R"(
speed 2
pattern plain
  @lead C-4*16 | C-4*16 |
pattern slower
  @lead C-4*8 speed=3 C-4*8 | C-4*16 |
order plain plain
order slower -
order plain -
restart
order slower plain
order plain plain
)");
  ASSERT_EQ(tune.error, "");
  // The first order takes 32 * 2 = 64 ticks, the second 8 * 2 + 24 * 3 = 88 because speed=3 takes
  // effect after eight rows, and the third 32 * 3 = 96, together 248.
  EXPECT_EQ(tune.timing.introTicks, 32u * 2 + (8 * 2 + 24 * 3) + 32 * 3);
  EXPECT_EQ(tune.timing.loopTicks, 32u * 3 * 2);  // the speed stays 3 once set
  EXPECT_EQ(tune.timing.loopOrders, 2u);

  auto context = std::make_unique<env::PlaybackContext>();
  ASSERT_EQ(env::StartPlayback(*context, tune.module, 18050), env::kPlaybackStarted);
  std::vector<uint64_t> restartAt;  // ticks played when order 3 begins
  std::vector<uint8_t> block(1);
  int lastOrder = -1;
  // Three arrivals at order 3 give the intro and two full loops, so the loop is also timed when
  // entered from its own end.
  while (restartAt.size() < 3) {
    env::RenderPlayback(*context, block.data(), 1);
    // Samples are rendered singly, so many pass within one order; only the change into order 3 is
    // recorded.
    if (context->order == 3 && lastOrder != 3) restartAt.push_back(context->ticksPlayed);
    lastOrder = context->order;
  }
  EXPECT_EQ(restartAt[0], tune.timing.introTicks);
  EXPECT_EQ(restartAt[1] - restartAt[0], tune.timing.loopTicks);
  EXPECT_EQ(restartAt[2] - restartAt[1], tune.timing.loopTicks);
}

TEST(TuneCompiler, SizeMustBeExact) {
  const std::string body = R"(
pattern p rows 16
  @lead C-4*16 |
order p p
)";
  // Compiled without a size first, to learn the natural length that the size directive must then
  // match.
  const auto free = tools::CompileTune(kHead + body);
  ASSERT_EQ(free.error, "");
  const size_t size = free.module.size();
  // The body starts with a line break, which ends the size line.
  EXPECT_EQ(tools::CompileTune(kHead + "size " + std::to_string(size) + body).error, "");
  for (size_t wrong : {size - 1, size + 1}) {
    const auto tune = tools::CompileTune(kHead + "size " + std::to_string(wrong) + body);
    EXPECT_TRUE(tune.module.empty());
    EXPECT_NE(tune.error.find("exactly " + std::to_string(wrong)), std::string::npos) << tune.error;
  }
}

TEST(TuneCompiler, RefusesMistakesNamingTheLine) {
  struct Case {
    std::string source;  // appended after the common head: its first line is line 13
    std::string message;
  };
  const Case cases[] = {
      {"pattern p rows 16\n  @lead C-4*15 |\norder p p\n", "line 14: bar line at row 15"},
      {"pattern p rows 16\n  @lead C-4*15\norder p p\n", "has 15 rows, not 16"},
      {"pattern p rows 16\n  @lead C-4*17\n", "has 17 rows, not 16"},
      {"pattern p rows 16\n  @lead C-4*16 D-4\n", "line 14: pattern 'p' runs past its 16 rows"},
      {"pattern p rows 16\n  C-4*16\n", "line 14: a note before any @instrument"},
      {"pattern p rows 16\n  @bass C-4*16\n", "no instrument 'bass'"},
      {"pattern p rows 16\n  @lead H-4*16\n", "'H-4*16' is no note"},
      {"pattern p rows 16\n  x2 @lead C-4*16\n", "follows nothing to repeat"},
      {"pattern p rows 16\n  @lead C-4*16 |\norder p\n", "line 15: order needs one pattern"},
      {"pattern p rows 16\n  @lead C-4*16 |\norder p q\n", "no pattern 'q'"},
      {"pattern p rows 16\n  @lead C-4*16 |\norder p p\nrestart\n", "restart after the last"},
      {"pattern p rows 64\n", "pattern longer than an order"},
      {"sample x wobble cycle 8\n", "unknown wave 'wobble'"},
      {"sample x pulse cycle 8\n", "pulse needs a duty"},
      {"instrument x sample nothing\n", "no sample 'nothing'"},
      {"instrument x sample sq volume 65\n", "65 is outside 0..64"},
      {"tempo 5\n", "line 13: unknown directive 'tempo'"},
      {"pattern p rows 16\n  @lead arp=3 C-4*16\n", "arp takes two hex digits"},
      {"pattern p rows 16\n  @lead C-4*16 |\n", "no orders"},
  };
  for (const Case& c : cases) {
    const auto tune = tools::CompileTune(kHead + c.source);
    EXPECT_TRUE(tune.module.empty()) << c.source;
    EXPECT_NE(tune.error.find(c.message), std::string::npos) << c.source << "gave: " << tune.error;
  }
}

}  // namespace
