// Motion of any size reaches the virtual mouse driver unharmed: a garbled or hostile terminal
// report can claim a pointer millions of cells away, and the pointer must simply stop at the
// screen's edge (under the sanitizer build, without any arithmetic overflowing on the way).

#include <gtest/gtest.h>

#include <climits>

#include "pc/mouse.h"

namespace {

struct Motion {
  int columns, rows;
  int x, y;  // where the pointer ends, from the centre (320, 100)
};

TEST(MouseMotion, AnyMotionStopsAtTheScreenEdge) {
  const Motion kMotions[] = {
      {INT_MAX, INT_MAX, 639, 199},
      {INT_MIN, INT_MIN, 0, 0},
      {1 << 24, -(1 << 24) - 32, 639, 0},
      {-(1 << 28), 1 << 28, 0, 199},
  };
  for (const Motion& m : kMotions) {
    SCOPED_TRACE(std::to_string(m.columns) + ", " + std::to_string(m.rows));
    pc::MouseDriver mouse;
    mouse.MoveCells(m.columns, m.rows);
    EXPECT_EQ(mouse.X(), m.x);
    EXPECT_EQ(mouse.Y(), m.y);
    // One cell back: the driver kept no runaway remainder.
    const int back = m.x == 0 ? 1 : -1, up = m.y == 0 ? 1 : -1;
    mouse.MoveCells(back, up);
    EXPECT_EQ(mouse.X(), m.x + 8 * back);
    EXPECT_EQ(mouse.Y(), m.y + 8 * up);
  }
  pc::MouseDriver mouse;
  mouse.Move(INT_MAX, INT_MIN);
  EXPECT_EQ(mouse.X(), 639);
  EXPECT_EQ(mouse.Y(), 0);
}

}  // namespace
