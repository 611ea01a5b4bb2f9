// The main menu: the highlight for every key of the key loop, the choice, and the forms it opens.

#include "app/positions.h"
#include "harness.h"

namespace app_test {
namespace {

constexpr uint8_t kHighlight = 0x4B;

// The items whose every cell on row 23 is highlighted, and whether any other cell is.
std::vector<int> Highlighted(const Screen& s) {
  std::vector<int> items;
  std::array<bool, 81> inItem{};
  for (int p = 1; p <= 6; ++p) {
    const auto& e = app::PositionTable(static_cast<app::Position>(p));
    bool all = true;
    for (size_t i = 0; i < e.MenuLabel.size(); ++i) {
      all = all && s.Attr(e.MenuColumn + static_cast<int>(i), 23) == kHighlight;
    }
    if (all) {
      items.push_back(p);
      for (size_t i = 0; i < e.MenuLabel.size(); ++i) inItem[e.MenuColumn + i] = true;
    }
  }
  for (int c = 1; c <= 80; ++c) {
    if (!inItem[static_cast<size_t>(c)] && s.Attr(c, 23) == kHighlight)
      items.push_back(-c);  // a stray cell
  }
  return items;
}

const std::string kMenuLine =
    Cp437(" 1. Reviewer ─ 2. Courier ─ 3. Coder ─ 4. Artist ─ 5. PPE Coder ─ 6. Dist. Site ");

TEST(MainMenu, EveryKeyOfTheKeyLoopMovesTheHighlightAsTabled) {
  struct Step {
    const char* what;
    Script key;
    int highlighted;
  };
  const Step steps[] = {
      {"Right", Script("<Right>"), 2},
      {"Down", Script("<Down>"), 3},
      {"Left", Script("<Left>"), 2},
      {"Up", Script("<Up>"), 1},
      {"Up wraps", Script("<Up>"), 6},
      {"Right wraps", Script("<Right>"), 1},
      {"Left wraps", Script("<Left>"), 6},
      {"Down wraps", Script("<Down>"), 1},
      {"End", Script("<End>"), 6},
      {"Home", Script("<Home>"), 1},
      {"PgDn", Script("<PgDn>"), 6},
      {"PgUp", Script("<PgUp>"), 1},
      {"Right", Script("<Right><Right>"), 3},
      {"other extended key", Script("<F1>"), 3},
      {"other ordinary key", Script("x"), 3},
      {"digit 7", Script("7"), 3},
      {"Alt-N: scan code 31h, the byte of \"1\"", Script("<Alt-N>"), 3},
      {"Alt-M: scan code 32h, the byte of \"2\"", Script("<Alt-M>"), 3},
      {"scan code 34h, the byte of \"4\"", Script().Raw(0, '4'), 3},
      {"scan code 0Dh, the byte of Enter", Script().Raw(0, 0x0D), 3},
      {"scan code 1Bh, the byte of Esc", Script().Raw(0, 0x1B), 3},
  };
  Script script("<Dump attr>");
  for (const Step& s : steps) {
    for (const auto& item : s.key.Items()) script.Raw(item.key.ascii, item.key.scan);
    script.Add("<Dump attr>");
  }
  script.Add("4<Dump attr>");
  Harness h;
  const Outcome out = h.Run(script);
  ASSERT_EQ(out.screens.size(), std::size(steps) + 2);
  EXPECT_EQ(Highlighted(out.screens[0]), std::vector<int>{1}) << "at the start";
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Screen& s = out.screens[i + 1];
    EXPECT_EQ(Highlighted(s), std::vector<int>{steps[i].highlighted}) << steps[i].what;
    EXPECT_EQ(s.Text(23), kMenuLine) << steps[i].what;
  }
  // "4" chooses the Artist at once: its form is on the screen.
  EXPECT_NE(out.screens.back().Text(1).find("QUORVELIN ARTISTIC SIGN-UP"), std::string::npos);
}

TEST(MainMenu, EnterOpensTheHighlightedFormAndEscInTheFormComesBackEmpty) {
  Harness h;
  const Outcome out =
      h.Run(Script("<Left><Enter><Dump>Stor Age<Dump><Esc><Dump attr><Enter>"
                   "<Dump><Esc><Esc>"));
  ASSERT_EQ(out.screens.size(), 4u);
  EXPECT_NE(out.screens[0].Text(1).find("QUORVELIN DIST SITE SIGN-UP"), std::string::npos);
  EXPECT_EQ(out.screens[1].Text(2, 36, 43), "Stor Age");
  EXPECT_EQ(Highlighted(out.screens[2]), std::vector<int>{1});
  // Enter now opens the Reviewer, whose fields start empty.
  EXPECT_NE(out.screens[3].Text(1).find("QUORVELIN REVIEWER SIGN-UP"), std::string::npos);
  EXPECT_EQ(out.screens[3].Text(2, 36, 78), std::string(43, ' '));
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_FALSE(out.scriptExhausted);
  EXPECT_TRUE(h.Files().empty());
}

TEST(MainMenu, FormsShowTheSoundHintOnlyWithSound) {
  for (const bool sound : {false, true}) {
    Harness h;
    h.sound.detectResult = sound ? 0 : 1;
    h.settings.SoundAnswer = 'Y';
    const Outcome out = h.Run(Script("2<Dump>"));
    ASSERT_EQ(out.screens.size(), 1u);
    const std::string bottom = out.screens[0].Text(25);
    EXPECT_EQ(bottom.find("CTRL-S For Sound Panel") != std::string::npos, sound) << bottom;
    EXPECT_NE(bottom.find("ESC To Cancel / F10 When Done ]"), std::string::npos) << bottom;
    if (sound) {
      EXPECT_EQ(out.screens[0].Text(25, 19, 46), Cp437("──[ CTRL-S For Sound Panel /"));
    }
  }
}

TEST(MainMenu, EscLeavesThroughTheExitScreenWithExitCodeZero) {
  Harness h;
  const Outcome out = h.Run(Script("<Esc>"));
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_FALSE(out.scriptExhausted);
  EXPECT_NE(out.final.Text(17, 5, 76), std::string(72, ' '));
}

// The form entry loop: moves by the key that ended each edit.
TEST(FormEntry, MovesBetweenFieldsByTheEndingKey) {
  Harness h;
  // Up from slot 1 reaches 15, Enter from 15 reaches 1, Down from 1 reaches 2, Up back to 1; the
  // mouse moving down gives a code that is no exit key; Ctrl-S without sound does nothing.
  const Outcome out =
      h.Run(Script("3<Up>fifteen<Enter>one<Down>two<Up>+<Mouse 0 3>m<Ctrl-S>s<Down><Down>"
                   "4a2<Dump><F10>xy<Enter>x"));
  ASSERT_EQ(out.screens.size(), 1u);
  const Screen& s = out.screens[0];
  EXPECT_EQ(s.Text(24, 3, 9), "fifteen");
  EXPECT_EQ(s.Text(2, 36, 41), "one+ms");
  EXPECT_EQ(s.Text(3, 36, 38), "two");
  EXPECT_EQ(s.Text(4, 36, 37), "42");  // the Age takes digits only
  const auto file = h.File("XY-CODE.APP");
  ASSERT_TRUE(file);
  EXPECT_NE(file->find("\xDA HANDLE / ALIAS: \r\n\xC0\xC4\"one+ms\"\r\n"), std::string::npos);
  EXPECT_NE(file->find("\xDA AGE: \r\n\xC0\xC4\"42\"\r\n"), std::string::npos);
}

TEST(FormEntry, EscDropsTheFieldBeingEdited) {
  Harness h;
  const Outcome out = h.Run(Script("1abc<Esc>1<Dump>"));
  ASSERT_EQ(out.screens.size(), 1u);
  EXPECT_EQ(out.screens[0].Text(2, 36, 38), "   ");
  EXPECT_TRUE(h.Files().empty());
}

}  // namespace
}  // namespace app_test
