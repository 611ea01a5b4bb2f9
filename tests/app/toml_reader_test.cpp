// The settings files' TOML reader: the lines it takes, with the values they give, and the lines
// it refuses, with where and why.

#include "app/toml_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What one entry should look like. No value means that the key was read but its value isn't a
// string; line counts from 1 and is the line the key stands on.
struct Entry {
  std::string key;
  std::optional<std::string> value;
  int line;
};

// The string "true" and the array holding true must not be taken for booleans. A real boolean in
// turn has no string value, which the last check shows for a.
TEST(TomlReader, BooleansAreHandedBackAsSuchAndNothingElseIs) {
  const app::TomlDocument document =
      app::ReadToml("a = true\nb = false # off\nc = \"true\"\nd = 1\ne = [true]\n");
  ASSERT_EQ(document.error, std::nullopt);
  ASSERT_EQ(document.entries.size(), 5u);
  // Optionals are compared with optionals, so b = false is told apart from a key that has no
  // boolean at all.
  const std::optional<bool> want[] = {true, false, std::nullopt, std::nullopt, std::nullopt};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(document.entries[i].boolean, want[i]) << document.entries[i].key;
  }
  EXPECT_EQ(document.entries[0].value, std::nullopt);
}

TEST(TomlReader, TakesTopLevelStringsInEveryFormTomlWritesThem) {
  struct Case {
    const char* text;
    std::vector<Entry> entries;
  };
  const Case cases[] = {
      {"", {}},
      {"# only a comment\n\n   \t\n", {}},
      {"board_name = \"Night Owl\"", {{"board_name", "Night Owl", 1}}},
      {"a=\"x\"\r\nb = 'y'   # why\r\n", {{"a", "x", 1}, {"b", "y", 2}}},
      {"\n  key-2_B\t=\t\"v\"\n", {{"key-2_B", "v", 2}}},
      {"\"quoted key\" = \"1\"\n'lit key' = \"2\"\n",
       {{"quoted key", "1", 1}, {"lit key", "2", 2}}},
      {"\"k\\u0041\" = \"\"", {{"kA", "", 1}}},
      {R"(e = "\" \\ \n \t \b \f \r")", {{"e", "\" \\ \n \t \b \f \r", 1}}},
      {R"(u = "\u00e9\U0001F600")", {{"u", "\xC3\xA9\xF0\x9F\x98\x80", 1}}},
      {R"(w = 'C:\no\escape "here"')", {{"w", R"(C:\no\escape "here")", 1}}},
      {"s = \"# not a comment\" # a comment\n", {{"s", "# not a comment", 1}}},
      {"m = \"\"\"\nfirst\nsecond\"\"\"\nnext = \"n\"\n",
       {{"m", "first\nsecond", 1}, {"next", "n", 4}}},
      {"m = \"\"\"one \\\n     two\"\"\"", {{"m", "one two", 1}}},
      {"m = \"\"\"say \"\"hi\"\"\"\"\"", {{"m", "say \"\"hi\"\"", 1}}},
      {"m = '''\r\nraw \\n '' text'''", {{"m", "raw \\n '' text", 1}}},
      // Other types come back without a value, for the caller to refuse by name.
      {"n = 123456789\nf = -1.5e3\nb = true\nh = 0xFF\ni = +inf\nd = 1979-05-27 07:32:00Z\n",
       {{"n", std::nullopt, 1},
        {"f", std::nullopt, 2},
        {"b", std::nullopt, 3},
        {"h", std::nullopt, 4},
        {"i", std::nullopt, 5},
        {"d", std::nullopt, 6}}},
      {"a = [\n  \"x]\", # ]\n  2,\n]\nt = { x = \"}\" }\nz = \"after\"\n",
       {{"a", std::nullopt, 1}, {"t", std::nullopt, 5}, {"z", "after", 6}}},
      // A table ends the reading: what follows is the table's, not top-level.
      {"x = \"1\"\n[board]\nboard_name = \"y\"\n", {{"x", "1", 1}, {"board", std::nullopt, 2}}},
      {"[[boards]]\nname = \"y\"\n", {{"boards", std::nullopt, 1}}},
      {"board.name = \"y\"\nz = \"w\"\n", {{"board", std::nullopt, 1}}},
  };
  for (const Case& c : cases) {
    const app::TomlDocument document = app::ReadToml(c.text);
    // Stops here on an error, since the entries would then mean nothing; the size check below
    // likewise guards the indexing.
    ASSERT_FALSE(document.error) << c.text << ": " << document.error->what;
    ASSERT_EQ(document.entries.size(), c.entries.size()) << c.text;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(document.entries[i].key, c.entries[i].key) << c.text;
      EXPECT_EQ(document.entries[i].value, c.entries[i].value) << c.text;
      EXPECT_EQ(document.entries[i].line, c.entries[i].line) << c.text;
    }
  }
}

// The position is where the faulty part begins, not where the reader gave up: an open string or
// array is reported at its opening quote or bracket.
TEST(TomlReader, RefusesEverythingElseWithItsLineAndColumn) {
  struct Case {
    const char* text;
    // Both count from 1, and a tab is one column: in the bell case the string opens at column 5,
    // the tab is column 9 and the bell column 18.
    int line, column;
    const char* what;
  };
  // A repeated key is reported at its second place, with the line of the first in the text. Six
  // quotes after the x are refused because at most five can end a multi-line string; the error
  // points at the first of the six.
  const Case cases[] = {
      {"board_name = \"unterminated\n", 1, 14, "unterminated string"},
      {"board_name = 'unterminated", 1, 14, "unterminated string"},
      {"m = \"\"\"never closed\n\n", 1, 5, "unterminated multi-line string"},
      {"a = \"1\"\n\nboard_number = (555\n", 3, 16, "not a value"},
      {"name = Lumetra\n", 1, 8, "not a value"},
      {"name =\n", 1, 7, "expected a value"},
      {"name \"x\"\n", 1, 6, "expected '='"},
      {"= \"x\"\n", 1, 1, "expected a key"},
      {"a = \"x\" \"y\"\n", 1, 9, "end of the line"},
      {"a = \"x\"\nb = \"y\"\na = \"z\"\n", 3, 1, "'a' is already set on line 1"},
      {"a = \"\\q\"\n", 1, 6, "unknown escape"},
      {"a = \"\\u12\"\n", 1, 6, "4 hexadecimal digits"},
      {"a = \"\\uD800\"\n", 1, 6, "Unicode scalar value"},
      {"a = \"\\U00110000\"\n", 1, 6, "Unicode scalar value"},
      {"a = \"tab\tok, bell\a not\"\n", 1, 18, "control character"},
      {"# bell \a\n", 1, 8, "control character in a comment"},
      {"a = \"x\"\rb = \"y\"\n", 1, 9, "carriage return"},
      {"\"\"\"k\"\"\" = \"x\"\n", 1, 1, "multi-line"},
      {"a = [1, 2\n", 1, 5, "unterminated array"},
      {"m = \"\"\"x\"\"\"\"\"\"\n", 1, 9, "too many quotes"},
  };
  for (const Case& c : cases) {
    const app::TomlDocument document = app::ReadToml(c.text);
    // Must be an ASSERT, because the lines below read through document.error.
    ASSERT_TRUE(document.error) << c.text;
    EXPECT_EQ(document.error->line, c.line) << c.text << ": " << document.error->what;
    EXPECT_EQ(document.error->column, c.column) << c.text << ": " << document.error->what;
    // Looks for a fragment only, so the wording around it may change without breaking the table.
    EXPECT_NE(document.error->what.find(c.what), std::string::npos)
        << c.text << ": " << document.error->what;
  }
}

}  // namespace
