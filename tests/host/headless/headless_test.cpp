// Scripted runs: the script language and the headless front end.

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace {

using host::headless::ParseScript;
using host::headless::ScriptItem;

TEST(Script, TextNamesPausesMouseAndDumps) {
  auto p =
      ParseScript("ab<Enter>\n# comment\n<Pause 250><Mouse 2 -1><MouseDown left><Dump attr><Lt>");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.items.size(), 8u);
  EXPECT_EQ(p.items[0].key, (pc::BiosKey{'a', 0x1E}));
  EXPECT_EQ(p.items[2].key, (pc::BiosKey{0x0D, 0x1C}));
  EXPECT_EQ(p.items[3].kind, ScriptItem::Kind::Pause);
  EXPECT_EQ(p.items[3].milliseconds, 250u);
  EXPECT_EQ(p.items[4].columns, 2);
  EXPECT_EQ(p.items[4].rows, -1);
  EXPECT_TRUE(p.items[5].pressed);
  EXPECT_TRUE(p.items[6].attributes);
  EXPECT_EQ(p.items[7].key.ascii, '<');
}

TEST(Script, ErrorsSayWhatAndWhere) {
  struct Case {
    const char* text;
    const char* expected;
  };
  for (Case c : {Case{"a\n<Bogus>", "line 2: unknown key <Bogus>"},
                 Case{"<Enter", "'<' without a closing '>'"}, Case{"<Pause x>", "milliseconds"},
                 Case{"€", "no CP437 form"}}) {
    auto p = ParseScript(c.text);
    EXPECT_NE(p.error.find(c.expected), std::string::npos) << c.text << " -> " << p.error;
    EXPECT_TRUE(p.items.empty());
  }
}

// The dump's text: CP437 as UTF-8, NUL cells as spaces, each row's trailing spaces dropped, and
// a screen full of three-byte glyphs (the longest dump) whole.
TEST(Headless, DumpTextIsEachRowInUtf8WithoutTrailingSpaces) {
  pc::Picture full;
  for (auto& cell : full.cells) cell.character = 0xDB;  // U+2588, three bytes
  std::string fullRow;
  for (int c = 0; c < pc::Picture::kColumns; ++c) fullRow += "\u2588";
  std::string expected;
  for (int r = 0; r < pc::Picture::kRows; ++r) expected += fullRow + "\n";
  EXPECT_EQ(host::headless::DumpText(full), expected);

  pc::Picture mixed;
  for (auto& cell : mixed.cells) cell.character = ' ';
  mixed.At(0, 0).character = 'A';  // the rest of the row: spaces
  mixed.At(0, 1).character = 'B';
  for (int c = 1; c < pc::Picture::kColumns; ++c) mixed.At(c, 1).character = 0;  // NULs
  mixed.At(3, 2).character = 0xC4;  // U+2500 after three NULs and before spaces
  mixed.At(0, 2).character = 0;
  mixed.At(1, 2).character = 0;
  mixed.At(2, 2).character = 0;
  mixed.At(79, 3).character = 0x01;  // U+263A in the last column
  EXPECT_EQ(host::headless::DumpText(mixed),
            "A\nB\n   \u2500\n" + std::string(79, ' ') + "\u263A\n" + std::string(21, '\n'));
}

TEST(Headless, DumpsTheScreenOnceTheProgramWaitsAndEndsWhenTheScriptDoes) {
  host::headless::HeadlessOptions options;
  options.script = ParseScript("x<Dump>").items;
  std::vector<uint8_t> keys;
  auto result = host::headless::RunHeadless(options, [&](pc::Machine& m) {
    keys.push_back(m.Con().ReadKey());
    m.Con().Delay(500);  // busy for a while: the dump must wait for the next key wait
    m.Con().Write("ready");
    keys.push_back(m.Con().ReadKey());
    return 7;
  });
  EXPECT_EQ(keys, (std::vector<uint8_t>{'x'}));
  EXPECT_EQ(result.exitCode, 0);  // the program was still waiting when the script ended
  EXPECT_TRUE(result.scriptExhausted);
  ASSERT_EQ(result.dumps.size(), 1u);
  EXPECT_NE(result.dumps[0].find("ready"), std::string::npos);
}

TEST(Headless, KeysWaitForAnEmptyBufferAndTheProgramsExitCodeIsReturned) {
  host::headless::HeadlessOptions options;
  options.script = ParseScript("abc").items;
  std::string typed;
  auto result = host::headless::RunHeadless(options, [&](pc::Machine& m) {
    m.Con().Delay(1000);  // keys typed meanwhile do not pile up
    EXPECT_LE(m.Keys().Size(), 1);
    for (int i = 0; i < 3; ++i) typed += static_cast<char>(m.Con().ReadKey());
    return 7;
  });
  EXPECT_EQ(typed, "abc");
  EXPECT_EQ(result.exitCode, 7);
}

}  // namespace
