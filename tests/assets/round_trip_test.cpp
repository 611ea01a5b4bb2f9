// Every embedded screen, decoded by the program's own decoder, gives back its art file's cells
// exactly and writes nothing else; and each has the fixed length the program passes for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "assets/screens.h"
#include "screen/crunched_screen.h"
#include "tests/assets/text_buffer.h"
#include "tools/cruncher/art_reader.h"
#include "tools/cruncher/manifest.h"

namespace assets {
namespace {

const std::filesystem::path kAssets = QUORVELIN_ASSETS_DIR;

// The manifest is read on the first call and kept, so every caller gets a reference to the same
// list for the rest of the run.
const std::vector<tools::ScreenEntry>& Manifest() {
  static const auto entries = tools::ReadManifest(kAssets / "screens.manifest");
  return entries;
}

// The lengths the program decodes with, and where it decodes each screen.
struct Fixed {
  screen::CrunchedScreen screen;
  // Written out as a literal in the table below, so a screen whose size changes fails here even
  // when the manifest was changed along with it.
  size_t length;
  int row, column;
};
const std::map<std::string, Fixed>& FixedTable() {
  static const std::map<std::string, Fixed> table = {
      {"MainMenuScreen", {MainMenuScreen, 1663, 26, 1}},
      {"ReviewerFormScreen", {ReviewerFormScreen, 1540, 26, 1}},
      {"CourierFormScreen", {CourierFormScreen, 1399, 26, 1}},
      {"CoderFormScreen", {CoderFormScreen, 1509, 26, 1}},
      {"ArtistFormScreen", {ArtistFormScreen, 1497, 26, 1}},
      {"PpeFormScreen", {PpeFormScreen, 1490, 26, 1}},
      {"DistFormScreen", {DistFormScreen, 1496, 26, 1}},
      {"SoundHintScreen", {SoundHintScreen, 40, 50, 19}},
      {"AbbreviationBoxScreen", {AbbreviationBoxScreen, 114, 4, 13}},
      {"ClosingBoxScreen", {ClosingBoxScreen, 402, 11, 18}},
      {"SoundPanelScreen", {SoundPanelScreen, 433, 27, 1}},
      {"ExitScreen", {ExitScreen, 944, 1, 1}},
  };
  return table;
}

// The byte codes of a stream, with run operands stepped over.
std::vector<uint8_t> Codes(screen::CrunchedScreen s) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < s.size(); ++i) {
    codes.push_back(s[i]);
    if (s[i] == screen::crunch::kSpaceRun) i += 1;
    if (s[i] == screen::crunch::kCharRun) i += 2;
  }
  return codes;
}

TEST(ScreenResources, TableListsTheTwelveWithTheirFixedLengthsAndPlaces) {
  // The loop below only walks the resource table, so this count is what notices a screen that
  // FixedTable() has and the resources lack.
  ASSERT_EQ(ScreenResources().size(), FixedTable().size());
  for (const auto& r : ScreenResources()) {
    SCOPED_TRACE(std::string(r.name));
    const auto it = FixedTable().find(std::string(r.name));
    // This must be an ASSERT, because the lines below dereference the iterator.
    ASSERT_NE(it, FixedTable().end());
    EXPECT_EQ(r.bytes.size(), it->second.length);
    // Addresses are compared, not contents: a second copy holding equal bytes would fail.
    EXPECT_EQ(r.bytes.data(), it->second.screen.data()) << "table and named object differ";
    EXPECT_EQ(it->second.screen.size(), it->second.length);
    EXPECT_EQ(r.row, it->second.row);
    EXPECT_EQ(r.column, it->second.column);
  }
}

TEST(ScreenResources, EndInLineAdvancesAndNeverInsideARun) {
  for (const auto& r : ScreenResources()) {
    SCOPED_TRACE(std::string(r.name));
    // A run code whose operands would lie past the end would make the decoder stop early.
    size_t i = 0;
    // The index lives outside the loop so that its final value can be checked. If kCharRun is the
    // last byte but one, the step of 2 and the loop's own increment end at size + 1, not size, and
    // the check below fails.
    for (; i < r.bytes.size(); ++i) {
      if (r.bytes[i] == screen::crunch::kSpaceRun)
        i += 1;
      else if (r.bytes[i] == screen::crunch::kCharRun)
        i += 2;
    }
    EXPECT_EQ(i, r.bytes.size()) << "stream ends inside a run";
    const auto codes = Codes(r.bytes);
    const auto advances = std::count(codes.begin(), codes.end(), screen::crunch::kLineAdvance);
    if (r.name == "SoundHintScreen") {
      EXPECT_EQ(advances, 0);
    } else {
      EXPECT_EQ(codes.back(), screen::crunch::kLineAdvance);
    }
    if (r.name == "SoundPanelScreen") {
      EXPECT_EQ(advances, 50);
    }
  }
}

}  // namespace
}  // namespace assets

namespace tools {
// It stands in the namespace of ScreenEntry because GoogleTest finds PrintTo by argument-dependent
// lookup. Failures then show the entry's name.
void PrintTo(const ScreenEntry& e, std::ostream* os) { *os << e.name; }
}  // namespace tools

namespace assets {
namespace {

class RoundTrip : public testing::TestWithParam<tools::ScreenEntry> {};

TEST_P(RoundTrip, DecodingGivesTheArtFilesCellsAndNothingElse) {
  const tools::ScreenEntry& e = GetParam();
  const tools::CellGrid art = tools::ReadArtFile(kAssets / e.source);
  const ScreenResource& resource = Resource(e.name);
  // The manifest and the resource table must agree before cells are compared, since a different
  // corner would shift the whole picture and bury the cause under cell mismatches.
  ASSERT_EQ(resource.row, e.atRow);
  ASSERT_EQ(resource.column, e.atColumn);
  ASSERT_EQ(resource.bytes.size(), e.length);

  TextBuffer buffer;
  // The buffer starts zeroed, so any cell that later reads non-zero was written by this call.
  // Decode takes row before column, while Char, Attr, At and Contains take column first.
  buffer.Decode(resource.bytes, e.atRow, e.atColumn);
  const tools::Region& r = e.region;
  int mismatches = 0;
  for (int row = 1; row <= TextBuffer::kRows; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The art cell that lands here, if any.
      const int artColumn = column - e.atColumn + r.column;
      // Moves a buffer row into art coordinates. With atRow 26 and a region starting at art row 1,
      // buffer row 27 gives 27 - 26 + 1 = 2.
      const int artRow = row - e.atRow + r.row;
      if (r.Contains(artColumn, artRow)) {
        const tools::Cell want = art.At(artColumn, artRow);
        if (buffer.Char(column, row) != want.character ||
            buffer.Attr(column, row) != want.attribute) {
          // Every mismatch is counted but only the first five are printed, so a shifted screen
          // doesn't flood the log.
          if (++mismatches <= 5) {
            ADD_FAILURE() << "column " << column << " row " << row << ": decoded "
                          << int(buffer.Char(column, row)) << "/" << int(buffer.Attr(column, row))
                          << ", art has " << int(want.character) << "/" << int(want.attribute);
          }
        }
      } else if (!buffer.Untouched(column, row)) {
        if (++mismatches <= 5) ADD_FAILURE() << "wrote column " << column << " row " << row;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Makes one test per manifest entry, named after it, so entry names must be unique and valid as
// GoogleTest names: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryScreen, RoundTrip, testing::ValuesIn(Manifest()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace assets
