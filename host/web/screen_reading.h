#pragma once
// What the page's live region reads when the screen changes, taken from the screen's own text
// where the program drew it: the row at the cursor (a form's question and the answer typed so
// far), the rows a box wrote, or the item a highlight moved to (the menu's choice). Block and
// line art is left out.

#include <string>

#include "pc/picture.h"

namespace host::web {

// The reading of `now` after `before`; empty when nothing worth reading changed.
std::string ScreenReading(const pc::Picture& now, const pc::Picture& before);

// A row's cells [first, last) as readable text: characters other than printable ASCII (the
// art's blocks, lines and shades) become spaces, runs of spaces one; empty when fewer than two
// letters or digits are left.
std::string ReadableText(const pc::Picture& picture, int row, int first, int last);

}  // namespace host::web
