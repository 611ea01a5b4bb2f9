/*
 * Checks the slide effects and the saving of the top rows by comparing text memory, cell by cell,
 * with a painted picture. Sliding in brings the page in rows 26 to 50 onto rows 1 to 25, odd rows
 * from the right and even rows from the left; sliding out pushes rows 1 to 26 off in the same
 * directions. The effects wait on a virtual clock, so callbacks scheduled before an effect starts
 * can copy the memory between two of its steps.
 */
#include "screen/transitions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace screen {
namespace {

constexpr pc::Nanos kStep = pc::Nanos{kSlideStepMilliseconds} * pc::kMillisecond;

struct CellValue {
  uint8_t character, attribute;
  bool operator==(const CellValue&) const = default;
};

class TransitionsTest : public testing::Test {
 protected:
  CellValue At(int column, int row) const { return At(machine.Mem(), column, row); }
  static CellValue At(const pc::Memory& m, int column, int row) {
    // Rows and columns count from 1, with 160 bytes to a row and 2 to a cell: the character first,
    // then its attribute.
    const pc::Linear a = pc::kColourText + pc::Linear(row - 1) * 160 + pc::Linear(column - 1) * 2;
    return {m.Read8(a), m.Read8(a + 1)};
  }
  // A picture in which every cell of rows first..last is different: row in the attribute,
  // column in the character.
  void Paint(int first, int last, uint8_t salt) {
    // The salt keeps two paintings apart. With 0, column 1 of row 1 holds 21h and 01h; with 7,
    // column 1 of row 26 holds 28h and 21h. Neither byte becomes 0 for the salts used here, so a
    // blanked cell stands out.
    for (int r = first; r <= last; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const pc::Linear a = pc::kColourText + pc::Linear(r - 1) * 160 + pc::Linear(c - 1) * 2;
        machine.Mem().Write8(a, uint8_t(0x20 + c + salt));
        machine.Mem().Write8(a + 1, uint8_t(r + salt));
      }
    }
  }
  std::vector<uint8_t> Rows(int first, int last) const {
    const auto span = machine.Mem().Span(pc::kColourText + pc::Linear(first - 1) * 160,
                                         size_t(last - first + 1) * 160);
    return {span.begin(), span.end()};
  }
  // Runs `action` and returns a copy of text memory as it stood while the program waited after
  // each step (step 1 is the first), taken through the virtual clock.
  std::vector<std::vector<uint8_t>> RecordSteps(int steps, const std::function<void()>& action) {
    std::vector<std::vector<uint8_t>> pictures(static_cast<size_t>(steps));
    const pc::Nanos start = clock.Now();
    for (int s = 1; s <= steps; ++s) {
      // One nanosecond before a step's wait ends, its writes are done and those of the next step
      // have not begun. Each callback keeps its own step number but shares the result vector,
      // which already has its full size.
      clock.Schedule(start + pc::Nanos(s) * kStep - 1,
                     [this, s, &pictures] { pictures[size_t(s - 1)] = Rows(1, 50); });
    }
    action();
    return pictures;
  }
  static CellValue In(const std::vector<uint8_t>& rows, int column, int row) {
    const size_t a = size_t(row - 1) * 160 + size_t(column - 1) * 2;
    return {rows[a], rows[a + 1]};
  }

  pc::VirtualClock clock;
  pc::Machine machine{clock};
  Transitions transitions{machine};
};

TEST_F(TransitionsTest, SlideInEndsWithThePageOnScreenAndThePageUnchanged) {
  Paint(1, 25, 0);
  Paint(26, 50, 7);
  const auto page = Rows(26, 50);
  const pc::Nanos start = clock.Now();
  transitions.SlideIn();
  EXPECT_EQ(Rows(1, 25), page);
  EXPECT_EQ(Rows(26, 50), page);
  // Paced through the machine's clock: a third of a second or so, in 80 equal steps.
  EXPECT_EQ(clock.Now() - start, 80 * kStep);
  EXPECT_GT(clock.Now() - start, 250 * pc::kMillisecond);
  EXPECT_LT(clock.Now() - start, 400 * pc::kMillisecond);
}

TEST_F(TransitionsTest, SlideInOverABlackScreenShowsKColumnsAtStepK) {
  machine.Mem().Fill(pc::kColourText, 25 * 160, 0);
  Paint(26, 50, 3);
  const auto pictures = RecordSteps(80, [&] { transitions.SlideIn(); });
  // The first two steps, the middle and the last two catch an offset that is wrong by one at
  // either end.
  for (int k : {1, 2, 40, 79, 80}) {
    SCOPED_TRACE("step " + std::to_string(k));
    const auto& p = pictures[size_t(k - 1)];
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        CellValue expected{0, 0};
        // At step 2, column 79 of an odd row shows page column 1, and column 1 of an even row
        // shows page column 79. The page can be read after the slide because sliding leaves it
        // unchanged.
        if (r % 2 == 1 && c > 80 - k) expected = At(c - (80 - k), r + 25);  // enters at the right
        if (r % 2 == 0 && c <= k) expected = At(c + 80 - k, r + 25);        // enters at the left
        ASSERT_EQ(In(p, c, r), expected) << "column " << c << " row " << r;
      }
    }
  }
}

TEST_F(TransitionsTest, SlideInOfAnEmptyPageLeavesAnEmptyScreen) {
  Paint(1, 25, 0);
  machine.Mem().Fill(pc::kColourText + 25 * 160, 25 * 160, 0);
  transitions.SlideIn();
  // Zero cells of the page have to be copied like others, or the old picture would show through.
  EXPECT_EQ(Rows(1, 25), std::vector<uint8_t>(25 * 160, 0));
}

TEST_F(TransitionsTest, SlideOutEndsBlackExceptTheFirstColumnOfRightMovingRows) {
  Paint(1, 27, 0);
  const auto row27 = Rows(27, 27);
  const pc::Nanos start = clock.Now();
  transitions.SlideOut();
  for (int r = 1; r <= 26; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The character left in column 1 is the painted 20h + 1, and attribute 0 makes it black on
      // black.
      const CellValue expected =
          r % 2 == 1 && c == 1 ? CellValue{uint8_t(0x21), 0} : CellValue{0, 0};
      ASSERT_EQ(At(c, r), expected) << "column " << c << " row " << r;
    }
  }
  EXPECT_EQ(Rows(27, 27), row27);
  EXPECT_EQ(clock.Now() - start, 81 * kStep);
}

TEST_F(TransitionsTest, SlideOutMovesOneColumnPerStep) {
  Paint(1, 27, 0);
  const auto before = Rows(1, 50);
  const auto pictures = RecordSteps(81, [&] { transitions.SlideOut(); });
  for (int s : {1, 2, 30, 80}) {
    SCOPED_TRACE("after step " + std::to_string(s));
    const auto& p = pictures[size_t(s - 1)];
    for (int r = 1; r <= 26; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const CellValue got = In(p, c, r);
        if (r % 2 == 1) {
          // After step 30, column 31 of an odd row holds what was in column 1, and column 50 of an
          // even row what was in column 80.
          if (c > s) {
            ASSERT_EQ(got, In(before, c - s, r)) << "column " << c << " row " << r;
          } else {
            // Vacated: black on black; column 1 keeps its character.
            const CellValue vacated{c == 1 ? In(before, 1, r).character : uint8_t(0), 0};
            ASSERT_EQ(got, vacated) << "column " << c << " row " << r;
          }
        } else if (c <= 80 - s) {
          ASSERT_EQ(got, In(before, c + s, r)) << "column " << c << " row " << r;
        } else {
          // Only the attribute is compared, because one vacated cell of the row can still hold a
          // character.
          ASSERT_EQ(got.attribute, 0) << "column " << c << " row " << r;
        }
      }
    }
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 26 * 160, p.end()),
              std::vector<uint8_t>(before.begin() + 26 * 160, before.end()));
  }
  // The byte moves themselves: after the first step a left-moving row's last cell still holds
  // the character that was in column 80, now under attribute 0.
  EXPECT_EQ(In(pictures[0], 80, 2), (CellValue{In(before, 80, 2).character, 0}));
  EXPECT_EQ(In(pictures[1], 80, 2), (CellValue{0, 0}));
  // The leftover character moves left with its row: column 80 after step 1, column 79 after step
  // 2. At that pace it reaches column 1 at step 80, which leaves the 81st step to push it out.
  EXPECT_EQ(In(pictures[1], 79, 2), (CellValue{In(before, 80, 2).character, 0}));
}

TEST_F(TransitionsTest, RestoreTopRowsBringsBackRows1To23Only) {
  Paint(1, 25, 0);
  const auto top = Rows(1, 23);
  transitions.SaveTopRows();
  EXPECT_TRUE(std::equal(top.begin(), top.end(), transitions.TopRowsBuffer.begin()));
  Paint(1, 25, 40);
  // Taken after the second painting, so rows 24 and 25 must keep the new picture while the rows
  // above return to the old one.
  const auto bottom = Rows(24, 25);
  transitions.RestoreTopRows();
  EXPECT_EQ(Rows(1, 23), top);
  EXPECT_EQ(Rows(24, 25), bottom);
}

}  // namespace
}  // namespace screen
