// The quorvelin executable in a pseudo-terminal, with characters beyond ASCII typed and pasted in
// the main menu, a form field and the abbreviation box, in UTF-8 and as raw CP437 bytes: none of
// them acts as a key (`─` is not F10, `╚` not Up, `é` not Left) and none reaches the file, so
// `café` is saved as `caf`.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/host/terminal/app_in_pty.h"

namespace {

using namespace std::chrono_literals;
using terminal_test::AppRun;
using terminal_test::AppSetup;

struct CharsetCase {
  const char* name;
  const char* option;  // the --charset value
  bool cp437;
  // The characters typed in each place, in the terminal's charset.
  std::string menu;   // ╚ ╨ ─ é: Up, Down, F10 and Left if taken as keys
  std::string field;  // é, then a pasted ── and ╚
  std::string box;    // ─ é between the two letters
};

const CharsetCase kCases[] = {
    {"Utf8", "utf8", false, "\xE2\x95\x9A\xE2\x95\xA8\xE2\x94\x80\xC3\xA9",
     "\xC3\xA9\xE2\x94\x80\xE2\x94\x80\xE2\x95\x9A", "\xE2\x94\x80\xC3\xA9"},
    {"Cp437", "cp437", true, "\xC8\xD0\xC4\x82", "\x82\xC4\xC4\xC8", "\xC4\x82"},
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class TypedCharacters : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(TypedCharacters, NonAsciiInTheMenuAFieldAndTheAbbreviationBoxActsAsNoKey) {
  const CharsetCase& c = GetParam();
  AppRun run(AppSetup{.arguments = {"--charset", c.option}, .cp437 = c.cp437});
  ASSERT_TRUE(run.WaitForScreen("Reviewer")) << run.Dump();
  // The highlight stays on the first item, so Enter opens the reviewer's form.
  run.pty->Type(c.menu + "\r");
  ASSERT_TRUE(run.WaitForScreen("REVIEWER SIGN-UP")) << run.Dump();
  run.pty->Type("c");
  ASSERT_TRUE(run.WaitForScreen("Alias: c")) << run.Dump();
  // Still in the first field with the save box shut: the next answer goes to the second field.
  run.pty->Type("af" + c.field + "\rIlo");
  ASSERT_TRUE(run.WaitForScreen("Real Name: Ilo")) << run.Dump();
  EXPECT_NE(run.Dump().find("Alias: caf "), std::string::npos) << run.Dump();
  EXPECT_EQ(run.Dump().find("Abbreviation"), std::string::npos) << run.Dump();

  run.pty->Type("\x1b[21~");
  ASSERT_TRUE(run.WaitForScreen("Letter Abbreviation")) << run.Dump();
  run.pty->Type("a" + c.box + "b\r");
  ASSERT_TRUE(run.WaitForScreen("Any Other Key To Exit To DOS")) << run.Dump();
  run.pty->Type("x");
  ASSERT_EQ(run.pty->WaitExit(20s), 0) << run.Dump();

  ASSERT_EQ(run.dir.Files(), std::vector<std::string>{"AB-REV.APP"});
  const std::string file = run.dir.File("AB-REV.APP").value_or("");
  EXPECT_NE(file.find("\"caf\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Ilo\"\r\n"), std::string::npos) << file;
  for (char b : file) EXPECT_NE(static_cast<uint8_t>(b), 0x82) << "an é reached the file";
}

INSTANTIATE_TEST_SUITE_P(Charsets, TypedCharacters, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
