// What the page's live region reads: the row at the cursor, a box's rows as they appear, the item
// a highlight moved to; never the art.

#include "host/web/screen_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace {

pc::Picture Blank() {
  pc::Picture picture;
  for (auto& cell : picture.cells) {
    cell.character = ' ';
    cell.attribute = 0x17;
  }
  return picture;
}

void Write(pc::Picture& picture, int column, int row, const std::string& text,
           uint8_t attribute = 0x17) {
  for (size_t i = 0; i < text.size(); ++i) {
    picture.At(column + static_cast<int>(i), row).character = static_cast<uint8_t>(text[i]);
    picture.At(column + static_cast<int>(i), row).attribute = attribute;
  }
}

TEST(ScreenReading, AFieldReadsItsQuestionAndTheAnswerSoFar) {
  pc::Picture before = Blank();
  Write(before, 4, 2, "\xB3 Handle / Alias \xB3");
  Write(before, 36, 2, "Night Ow");
  Write(before, 0, 10, "\xDB\xDB\xB2\xB1\xB0 Art");  // art elsewhere on the screen
  pc::Picture now = before;
  now.cursor.visible = true;
  now.cursor.row = 2;
  now.cursor.column = 44;
  EXPECT_EQ(host::web::ScreenReading(now, before), "Handle / Alias Night Ow");
}

TEST(ScreenReading, ABoxReadsTheRowsItWroteAndArtIsLeftOut) {
  const pc::Picture before = Blank();
  pc::Picture now = before;
  Write(now, 15, 7, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xBB");  // the box's border: art only
  Write(now, 15, 8, "\xBA Saving Application [AB-CODE.APP]... \xBA");
  Write(now, 15, 9, "\xB1\xB1\xB1\xB1\xB1\xB1");  // its progress bar
  Write(now, 15, 10, "\xBA Hit ESC For Main Menu \xBA");
  EXPECT_EQ(host::web::ScreenReading(now, before),
            "Saving Application [AB-CODE.APP]...\nHit ESC For Main Menu");
  EXPECT_EQ(host::web::ScreenReading(now, now), "") << "nothing changed, nothing read";
}

TEST(ScreenReading, AMovedHighlightReadsTheItemItMovedTo) {
  pc::Picture before = Blank();
  Write(before, 2, 21, " 1. Reviewer ");
  Write(before, 16, 21, " 2. Coder ");
  Write(before, 27, 21, " 3. Artist ");
  Write(before, 2, 21, " 1. Reviewer ", 0x4B);
  pc::Picture now = before;
  Write(now, 2, 21, " 1. Reviewer ");
  Write(now, 16, 21, " 2. Coder ", 0x4B);
  EXPECT_EQ(host::web::ScreenReading(now, before), "2. Coder");
}

}  // namespace
