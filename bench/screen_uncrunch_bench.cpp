// The crunched-screen decoder on a screen shaped like the main menu (a block-character logo over
// 18 rows, rules, a question line and the menu line: about 1663 source bytes for 24 rows), beside
// a plain copy of one 80 x 25 screen (4000 bytes) in the same run.
//
//   screen_uncrunch_bench                      the timings
//   screen_uncrunch_bench --uncrunch_calls=N   only N decodes, for an instruction count under
//                                              callgrind (tools/bench_uncrunch.sh)

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/memory.h"
#include "screen/uncrunch.h"

namespace {

// One text row of (character, attribute) cells.
using Row = std::array<std::pair<uint8_t, uint8_t>, 80>;

// The encoder an art tool would use: colour codes only where the colour changes (a space needs
// only its background), space and character runs, trailing blanks dropped, a line advance per row.
std::vector<uint8_t> Crunch(const std::vector<Row>& rows) {
  std::vector<uint8_t> s;
  uint8_t attribute = 0;
  auto setColour = [&](uint8_t wanted, bool space) {
    if ((wanted & 0x80) != (attribute & 0x80)) s.push_back(0x1B);
    if ((wanted & 0x70) != (attribute & 0x70))
      s.push_back(static_cast<uint8_t>(0x10 + (wanted >> 4 & 7)));
    if (!space && (wanted & 0x0F) != (attribute & 0x0F)) s.push_back(wanted & 0x0F);
    attribute = static_cast<uint8_t>(space ? (attribute & 0x0F) | (wanted & 0xF0) : wanted);
  };
  for (const Row& row : rows) {
    size_t end = row.size();
    while (end > 0 && row[end - 1].first == ' ' && (row[end - 1].second & 0x70) == 0) --end;
    for (size_t c = 0; c < end;) {
      const auto [ch, at] = row[c];
      size_t same = 1;
      while (c + same < end && row[c + same] == row[c]) ++same;
      setColour(at, ch == ' ');
      if (ch == ' ' && same >= 2) {
        s.insert(s.end(), {0x19, static_cast<uint8_t>(same - 1)});
      } else if (same >= 4) {
        s.insert(s.end(), {0x1A, static_cast<uint8_t>(same - 1), ch});
      } else {
        s.insert(s.end(), same, ch);
      }
      c += same;
    }
    s.push_back(0x18);
  }
  return s;
}

// A stand-in for the main menu: a logo of nine half-block letters in a colour gradient, its
// shadow, a shaded ornament band, then a blank row, three rules, the question and the menu line
// with highlighted numbers.
std::vector<uint8_t> MenuLikeScreen() {
  uint32_t seed = 0x2545F491;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525 + 1013904223;
    return (seed >> 16) % n;
  };
  std::vector<Row> rows;
  Row blank;
  blank.fill({' ', 0x07});

  // Letters 8 pixels wide and 14 tall, two pixels to a cell (upper and lower half): an outline
  // with a gap in a different place for every letter.
  auto pixel = [](int letter, int x, int y) {
    const bool edge = x < 2 || x > 5 || y < 2 || y > 11;
    const bool gap = (letter % 3 == 0 && x > 5 && y > 4 && y < 8) ||
                     (letter % 3 == 1 && y < 2 && x > 1 && x < 6) ||
                     (letter % 3 == 2 && x < 2 && y > 6 && y < 10);
    const bool bar = letter % 2 == 0 && y > 5 && y < 8;
    return (edge && !gap) || bar;
  };
  static constexpr uint8_t kGradient[] = {0x0F, 0x0F, 0x0B, 0x0B, 0x03, 0x03, 0x09};
  for (int r = 0; r < 7; ++r) {
    Row row = blank;
    for (int letter = 0; letter < 9; ++letter) {
      for (int x = 0; x < 8; ++x) {
        const bool upper = pixel(letter, x, 2 * r), lower = pixel(letter, x, 2 * r + 1);
        const uint8_t c = upper && lower ? 0xDB : upper ? 0xDF : lower ? 0xDC : ' ';
        row[static_cast<size_t>(letter * 9 + x)] = {c, kGradient[r]};
      }
    }
    rows.push_back(row);
  }
  Row shadow = blank;
  for (size_t c = 1; c < 80; ++c) shadow[c] = {0xDF, c % 9 == 8 ? uint8_t{0x07} : uint8_t{0x08}};
  rows.push_back(shadow);
  // A tagline with its capitals highlighted.
  Row tagline = blank;
  const std::string_view kTagline =
      "-/ Reviewers - Couriers - Coders - Artists - PPE Coders - Dist. Sites /-";
  for (size_t i = 0; i < kTagline.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(kTagline[i]);
    tagline[4 + i] = {c, c >= 'A' && c <= 'Z' ? uint8_t{0x0F}
                         : c == '-'           ? uint8_t{0x08}
                                              : uint8_t{0x07}};
  }
  rows.push_back(tagline);
  // The ornament: shaded blocks whose colour changes every few cells.
  static constexpr uint8_t kShades[] = {0xB0, 0xB1, 0xB2, 0xDB};
  static constexpr uint8_t kColours[] = {0x01, 0x09, 0x03, 0x0B, 0x08, 0x07};
  for (int r = 0; r < 9; ++r) {
    Row row = blank;
    size_t c = next(4);
    while (c < 80) {
      const size_t span = 2 + next(4);
      const uint8_t colour = static_cast<uint8_t>(kColours[next(6)] | (next(3) == 0 ? 0x10 : 0));
      for (size_t k = 0; k < span && c < 80; ++k, ++c) row[c] = {kShades[next(4)], colour};
      c += next(5) == 0 ? 2 + next(4) : 0;
    }
    rows.push_back(row);
  }
  rows.push_back(blank);
  auto text = [](Row& row, size_t column, std::string_view t, uint8_t attribute) {
    for (size_t i = 0; i < t.size(); ++i) row[column + i] = {static_cast<uint8_t>(t[i]), attribute};
  };
  Row rule;
  // Rules fade from dark grey at the edges to white in the middle.
  static constexpr uint8_t kRuleBands[] = {0x08, 0x07, 0x0F, 0x07, 0x08};
  for (size_t c = 0; c < 80; ++c) rule[c] = {0xC4, kRuleBands[c / 16]};
  rows.push_back(rule);
  Row question = blank;
  const std::string_view kQuestion = "Which Position In Quorvelin Are You Applying For?";
  for (size_t i = 0; i < kQuestion.size(); ++i) {
    const bool capital = kQuestion[i] >= 'A' && kQuestion[i] <= 'Z';
    question[15 + i] = {static_cast<uint8_t>(kQuestion[i]),
                        capital ? uint8_t{0x0F} : uint8_t{0x07}};
  }
  rows.push_back(question);
  rows.push_back(rule);
  Row menu = rule;
  // The labels start at columns 1, 15, 28, 39, 51 and 66, with the rule between them.
  const std::pair<size_t, std::string_view> labels[] = {
      {1, " 1. Reviewer "}, {15, " 2. Courier "},   {28, " 3. Coder "},
      {39, " 4. Artist "},  {51, " 5. PPE Coder "}, {66, " 6. Dist. Site "}};
  for (const auto& [column, label] : labels) {
    text(menu, column - 1, label, 0x07);
    text(menu, column, label.substr(1, 1), 0x0E);
  }
  rows.push_back(menu);
  rows.push_back(rule);
  return Crunch(rows);
}

const std::vector<uint8_t>& Screen() {
  static const std::vector<uint8_t> screen = MenuLikeScreen();
  return screen;
}

// What the stream is made of, shown beside the timing: the cost per byte depends on it.
struct Composition {
  int characters = 0, colourCodes = 0, runs = 0, lineAdvances = 0;
};
Composition Analyse(const std::vector<uint8_t>& s) {
  Composition c;
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = s[i];
    if (b >= 0x20) {
      ++c.characters;
    } else if (b <= 0x17 || b == 0x1B) {
      ++c.colourCodes;
    } else if (b == 0x18) {
      ++c.lineAdvances;
    } else if (b == 0x19 || b == 0x1A) {
      ++c.runs;
      i += b == 0x19 ? 1 : 2;
    }
  }
  return c;
}

void BM_UncrunchScreen(benchmark::State& state) {
  auto memory = std::make_unique<pc::Memory>();
  const auto& screen = Screen();
  for (auto _ : state) {
    screen::UncrunchScreen(*memory, screen, 26, 1, static_cast<uint16_t>(screen.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
  const Composition c = Analyse(screen);
  state.counters["source_bytes"] = static_cast<double>(screen.size());
  state.counters["characters"] = c.characters;
  state.counters["colour_codes"] = c.colourCodes;
  state.counters["runs"] = c.runs;
  state.counters["line_advances"] = c.lineAdvances;
}
BENCHMARK(BM_UncrunchScreen);

void BM_CopyScreen4000(benchmark::State& state) {
  auto memory = std::make_unique<pc::Memory>();
  for (auto _ : state) {
    std::memcpy(memory->At(pc::kColourText), memory->At(pc::kColourText + 25 * 160), 4000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 4000));
}
BENCHMARK(BM_CopyScreen4000);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kCalls = "--uncrunch_calls=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kCalls.size()) == kCalls) {
      const long calls = std::strtol(argv[i] + kCalls.size(), nullptr, 10);
      auto memory = std::make_unique<pc::Memory>();
      const auto& screen = Screen();
      for (long n = 0; n < calls; ++n) {
        screen::UncrunchScreen(*memory, screen, 26, 1, static_cast<uint16_t>(screen.size()));
        benchmark::ClobberMemory();
      }
      std::printf("%zu\n", screen.size());
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
