/*
 * Holds the constant tables behind the six positions and the lookups that read them. Positions and
 * slots count from 1 while the arrays count from 0, so the lookups shift the index, except for the
 * position table, which has an empty row 0. Section lines are put together at compile time by
 * Label, Answer and SixPairs, and PositionSection hands out views of them. Nothing here changes at
 * run time.
 */
#include "app/positions.h"

// Label lines start with the CP437 corner "┌" (DAh) and a space.

namespace app {

namespace {

// The menu columns leave one cell between labels: the Reviewer label is 13 characters from column
// 1, so it ends at 13 and the Courier starts at 15. The last label, 15 characters from column 66,
// ends exactly at column 80, so a longer label means moving the columns after it.
constexpr std::array<PositionEntry, kPositionCount + 1> kPositions{{
    {},
    {'1', " 1. Reviewer ", 1, " QUORVELIN REVIEWER SIGN-UP ", "-REV.APP"},
    {'2', " 2. Courier ", 15, " QUORVELIN COURIER SIGN-UP ", "-COUR.APP"},
    {'3', " 3. Coder ", 28, " QUORVELIN CODER SIGN-UP ", "-CODE.APP"},
    {'4', " 4. Artist ", 39, " QUORVELIN ARTIST SIGN-UP ", "-ART.APP"},
    {'5', " 5. PPE Coder ", 51, " QUORVELIN PPE CODER SIGN-UP ", "-PPE.APP"},
    {'6', " 6. Dist. Site ", 66, " QUORVELIN DISTRIBUTION SITE SIGN-UP ", "-DIST.APP"},
}};

// Slots 1-9: the same place on every form, the labels' colons in column 34.
constexpr std::array<FieldPlace, kGeneralSlots> kGeneralFields{{
    {36, 2, 43},
    {36, 3, 35},
    {36, 4, 2},
    {36, 5, 35},
    {36, 6, 30},
    {36, 7, 30},
    {36, 8, 30},
    {36, 9, 31},
    {36, 10, 31},
}};

// Slots 10-15 per position.
constexpr std::array<std::array<FieldPlace, kSlotCount - kGeneralSlots>, kPositionCount>
    kPositionFields{{
        {{{9, 14, 57}, {9, 17, 55}, {26, 18, 39}, {22, 20, 48}, {9, 21, 62}, {3, 24, 76}}},
        {{{46, 13, 20}, {9, 15, 61}, {9, 16, 55}, {9, 18, 56}, {9, 20, 62}, {3, 24, 76}}},
        {{{9, 14, 58}, {9, 16, 55}, {61, 17, 3}, {9, 19, 59}, {9, 21, 62}, {3, 24, 76}}},
        {{{46, 13, 20}, {9, 15, 61}, {9, 17, 55}, {41, 18, 24}, {9, 20, 62}, {3, 24, 76}}},
        {{{46, 13, 20}, {9, 15, 61}, {9, 17, 55}, {46, 18, 19}, {9, 20, 62}, {3, 24, 76}}},
        {{{9, 14, 57}, {9, 16, 55}, {9, 18, 55}, {8, 20, 63}, {8, 22, 71}, {4, 24, 75}}},
    }};

// The space after \xDA also ends the hex escape. Without it, the A of AGE would be read as another
// hex digit.
constexpr std::array<std::string_view, kGeneralSlots> kGeneralLabels{
    "\xDA HANDLE / ALIAS: ",     "\xDA REAL NAME: ",        "\xDA AGE: ",
    "\xDA TELEPHONE NUMBER: ",   "\xDA CITY / AREA CODE: ", "\xDA STATE / PROVINCE: ",
    "\xDA MODEM TYPE / SPEED: ", "\xDA COMPUTER TYPE: ",    "\xDA GROUP AFFILIATIONS: ",
};

// These three texts are shared by several positions, so a change to one shows in the file of each
// position that uses it.
constexpr std::string_view kYearsBbsing = "\xDA How Many Years Have You Been BBSing?";
constexpr std::string_view kBestBoards = "\xDA Best Boards, If Any, With Area Codes Included:";
constexpr std::string_view kSysop =
    "\xDA Are You A Sysop?  If so, what board do you run?  List Area Code/Affils/Etc.";

// Slot 0 marks a label line, so the text is all it carries.
constexpr SectionLine Label(std::string_view text) { return {text, 0, false, std::nullopt}; }
// An answer line keeps its label empty and names a slot instead; leaving out the progress value
// means the bar does not move after it.
constexpr SectionLine Answer(int slot, std::optional<uint16_t> progress = std::nullopt) {
  return {{}, slot, false, progress};
}

// Six label lines, each followed by the answer line of the next slot, with the progress values
// after slots 10-14.
constexpr std::array<SectionLine, 12> SixPairs(const std::array<std::string_view, 6>& labels,
                                               const std::array<uint16_t, 5>& progress) {
  std::array<SectionLine, 12> lines{};
  for (int i = 0; i < 6; ++i) {
    lines[static_cast<size_t>(2 * i)] = Label(labels[static_cast<size_t>(i)]);
    lines[static_cast<size_t>(2 * i + 1)] = Answer(
        10 + i, i < 5 ? std::optional<uint16_t>(progress[static_cast<size_t>(i)]) : std::nullopt);
  }
  return lines;
}

// The Reviewer's labels follow what its form asks. Slots 13 and 14 are two lines of one answer
// on the form, so slot 14's label marks it as the continuation.
constexpr auto kReviewer =
    SixPairs({kYearsBbsing,
              "\xDA Boards You Have Accounts On, Where You Can Download Games And Review Them:",
              "\xDA User References:",
              "\xDA Why Do You Want To Join?  What Can You Offer Us?  How Can We Contact You?",
              "\xDA Why Do You Want To Join? (Continued)", kSysop},
             {32, 37, 42, 47, 51});

// The Courier's best boards take two answer lines under one label, the first a branch.
constexpr std::array<SectionLine, 11> kCourier{{
    Label(kYearsBbsing),
    Answer(10, 32),
    Label(kBestBoards),
    {{}, 11, true, 37},
    Answer(12, 42),
    Label("\xDA User References:"),
    Answer(13, 47),
    Label("\xDA How Often Will You Be Able To Courier Our Files?"),
    Answer(14, 51),
    Label(kSysop),
    Answer(15),
}};

// The order of the labels decides which answer each one heads: the first goes with slot 10, the
// last with slot 15. It has to follow the order of the fields in kPositionFields for the same
// position.
constexpr auto kCoder = SixPairs({kBestBoards, "\xDA What Languages Do You Code In?",
                                  "\xDA How Many Years Of Experience Do You Possess In Coding?",
                                  "\xDA What Programs Have You Coded? (List A Few)",
                                  "\xDA What Are You Strongest In? (e.g. graphics, utils)", kSysop},
                                 {32, 37, 42, 47, 51});

constexpr auto kArtist = SixPairs(
    {kYearsBbsing, kBestBoards,
     "\xDA What Area Of Graphics Do You Specialize In? (e.g. ANSI, VGA, RIP)",
     "\xDA How Long Have You Been Drawing?", "\xDA What Programs Do You Use To Draw With?", kSysop},
    {32, 36, 42, 48, 51});

// As in the other sections, the progress values rise from line to line and end at 51, within the
// 53 cells of the progress track.
constexpr auto kPpe =
    SixPairs({kYearsBbsing, kBestBoards,
              "\xDA User References, If Any:", "\xDA How Long Have You Been Writing PPEs?",
              "\xDA What Are Some Examples Of The PPEs That You've Produced?", kSysop},
             {30, 37, 42, 47, 51});

constexpr auto kDist =
    SixPairs({"\xDA How Much Online Storage Do You Possess?  Any CD-ROMs, Tape Drives, etc.?",
              "\xDA List Affiliations, If Any:",
              "\xDA How Many Nodes Do You Have Running?  What Are The Numbers?",
              "\xDA Do You Carry Any Major NETs?  If so, list them.",
              "\xDA Do You Possess Any Other Talents? (e.g. PPE Writing, Coding, etc.)",
              "\xDA What Kinds Of Files Does Your Board Support? (e.g. IBM, Console, Art, etc.)"},
             {32, 37, 42, 47, 51});

}  // namespace

// The checked access throws std::out_of_range above 6, while 0 gives the empty row.
const PositionEntry& PositionTable(Position p) { return kPositions.at(p); }

// Slots 1-9 ignore the position. For slot 12 of position 3 the indexes are 3-1 = 2 and 12-9-1 = 2,
// which gives column 61, row 17, length 3. A slot or position outside its table throws
// std::out_of_range, since a negative index turns into a huge size_t.
FieldPlace FieldLayout(Position p, int slot) {
  if (slot <= kGeneralSlots) return kGeneralFields.at(static_cast<size_t>(slot - 1));
  return kPositionFields.at(static_cast<size_t>(p - 1))
      .at(static_cast<size_t>(slot - kGeneralSlots - 1));
}

// A span hides that the Courier has 11 lines and the others 12. The arrays have static storage, so
// the view stays valid for the whole run.
std::span<const SectionLine> PositionSection(Position p) {
  switch (p) {
    case 1:
      return kReviewer;
    case 2:
      return kCourier;
    case 3:
      return kCoder;
    case 4:
      return kArtist;
    case 5:
      return kPpe;
    // Takes 6 and also every value outside 1-5, so unlike the other lookups this one does not
    // throw on a bad position.
    default:
      return kDist;
  }
}

std::string_view GeneralLabel(int slot) { return kGeneralLabels.at(static_cast<size_t>(slot - 1)); }

}  // namespace app
