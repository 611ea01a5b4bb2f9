// The console's lines before the first mode set: the console's teletype rules as the terminal
// gets them, and where the next line begins.

#include "host/terminal/console_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::terminal::Charset;
using host::terminal::ConsoleLines;
using host::terminal::GlyphTable;

TEST(ConsoleLines, WritesByTheConsolesTeletypeRules) {
  struct Case {
    std::string written;
    std::string sent;
    bool lineBegun;
  };
  const std::string full(80, 'x');
  const std::vector<Case> cases = {
      {"ab\r\n", "ab\r\n", false},
      {"ab\n", "ab\n", true},  // a line feed alone keeps the column: that line is not empty
      {"\b", "", false},       // nothing to back over
      {"ab\b", "ab\b", true},
      {"\a", "", false},  // the bell is the speaker's
      {"\x01\xdb", "\u263a\u2588", true},
      {full, full + "\r\n", false},  // the line wraps after column 80
      {full + "y", full + "\r\ny", true},
  };
  const GlyphTable glyphs(Charset::Utf8);
  for (const Case& c : cases) {
    ConsoleLines lines;
    EXPECT_EQ(lines.Write(c.written, glyphs), c.sent) << c.written;
    EXPECT_EQ(lines.LineBegun(), c.lineBegun) << c.written;
  }
}

}  // namespace
