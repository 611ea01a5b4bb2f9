// The quorvelin executable in a pseudo-terminal, with characters beyond ASCII typed and pasted in
// the main menu, a form field and the abbreviation box, in UTF-8 and as raw CP437 bytes: none of
// them acts as a key (`─` is not F10, `╚` not Up, `é` not Left) and none reaches the file, so
// `café` is saved as `caf`.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/terminal/vterm_screen.h"
#include "tools/ptyharness/pty_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tools::ptyharness::PtyOptions;
using tools::ptyharness::PtySession;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvelin-typed-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    return names;
  }
};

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

class TypedCharacters : public ::testing::TestWithParam<CharsetCase> {
 protected:
  void Start(const CharsetCase& c) {
    PtyOptions options;
    options.directory = dir.path.string();
    options.setEnvironment = {{"TERM", "xterm-256color"}};
    options.unsetEnvironment = {"COLORTERM", "NO_COLOR", "QUORVELIN_CONFIG", "XDG_CONFIG_HOME"};
    cp437 = c.cp437;
    pty = std::make_unique<PtySession>(
        std::vector<std::string>{QUORVELIN, "--no-sound", "--charset", c.option}, options);
  }
  std::string Screen() const {
    terminal_test::VtermScreen vt(80, 25);
    vt.Feed(pty->Output(), cp437);
    std::string s;
    for (int y = 0; y < 25; ++y) s += vt.RowText(y) + "\n";
    return s;
  }
  bool WaitForScreen(std::string_view text) {
    return pty->WaitFor([&](std::string_view) { return Screen().find(text) != std::string::npos; },
                        10s);
  }

  TempDir dir;
  std::unique_ptr<PtySession> pty;
  bool cp437 = false;
};

TEST_P(TypedCharacters, NonAsciiInTheMenuAFieldAndTheAbbreviationBoxActsAsNoKey) {
  const CharsetCase& c = GetParam();
  Start(c);
  ASSERT_TRUE(WaitForScreen("Reviewer")) << Screen();
  // The highlight stays on the first item, so Enter opens the reviewer's form.
  pty->Type(c.menu + "\r");
  ASSERT_TRUE(WaitForScreen("REVIEWER SIGN-UP")) << Screen();
  pty->Type("c");
  ASSERT_TRUE(WaitForScreen("Alias: c")) << Screen();
  // Still in the first field with the save box shut: the next answer goes to the second field.
  pty->Type("af" + c.field + "\rIlo");
  ASSERT_TRUE(WaitForScreen("Real Name: Ilo")) << Screen();
  EXPECT_NE(Screen().find("Alias: caf "), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("Abbreviation"), std::string::npos) << Screen();

  pty->Type("\x1b[21~");
  ASSERT_TRUE(WaitForScreen("Letter Abbreviation")) << Screen();
  pty->Type("a" + c.box + "b\r");
  ASSERT_TRUE(WaitForScreen("Any Other Key To Exit To DOS")) << Screen();
  pty->Type("x");
  ASSERT_EQ(pty->WaitExit(20s), 0) << Screen();

  ASSERT_EQ(dir.Files(), std::vector<std::string>{"AB-REV.APP"});
  const std::string file = ReadFile(dir.path / "AB-REV.APP");
  EXPECT_NE(file.find("\"caf\"\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Ilo\"\r\n"), std::string::npos) << file;
  for (char b : file) EXPECT_NE(static_cast<uint8_t>(b), 0x82) << "an é reached the file";
}

INSTANTIATE_TEST_SUITE_P(Charsets, TypedCharacters, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
