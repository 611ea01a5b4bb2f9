#pragma once
// The twelve screens, crunched at build time from the art in assets/art/ and embedded in the
// program; nothing is read from disk at run time. Each is a byte string of its fixed length.

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/crunched_screen.h"

namespace assets {

// Decoded at row 26, column 1 (rows 26-49). The menu line is row 48 (screen row 23 after the
// slide-in), its six items at columns 1, 15, 28, 39, 51 and 66; the question is on row 46 from
// column 16.
extern const screen::CrunchedScreen MainMenuScreen;

// The six forms, each decoded at row 26, column 1 and filling rows 26-50.
extern const screen::CrunchedScreen ReviewerFormScreen, CourierFormScreen, CoderFormScreen,
    ArtistFormScreen, PpeFormScreen, DistFormScreen;

// Decoded at row 50, column 19 over a form's bottom line (columns 19-46).
extern const screen::CrunchedScreen SoundHintScreen;

// Decoded at row 4, column 13 (rows 4-9, columns 13-69). The abbreviation field's brackets are
// at columns 63 and 67 of row 5; row 7 is empty from column 14 to 68 for the saving message; row
// 8 holds the 53 light-shade cells of the progress track at columns 15-67.
extern const screen::CrunchedScreen AbbreviationBoxScreen;

// Decoded at row 11, column 18 (rows 11-22, columns 18-65). See kClosingBox* below for the two
// rows the program rewrites from its settings.
extern const screen::CrunchedScreen ClosingBoxScreen;

// Decoded at row 27, column 1 (rows 27-32).
extern const screen::CrunchedScreen SoundPanelScreen;

// Decoded at row 1, column 1 (rows 1-18): the logo on rows 2-13 and the credits frame on rows
// 16-18, empty from column 4 to 77 on row 17 and from column 4 to 77 on row 18.
extern const screen::CrunchedScreen ExitScreen;

// Every screen with its name and the cell the program decodes it at (for tools and tests).
struct ScreenResource {
  std::string_view name;
  screen::CrunchedScreen bytes;
  uint8_t row;
  uint8_t column;
};
std::span<const ScreenResource> ScreenResources();

// The closing box's settings lines. Between the box's side borders (columns 18 and 65) its rows
// 14 and 15 have 46 cells, columns 19-64, that the program clears with spaces in
// kClosingBoxFill and then writes, from column 20:
//   row 14: "┌" in kClosingBoxTree, " Call " in kClosingBoxText, BoardName upper-cased in
//           kClosingBoxValue, " At " in kClosingBoxText, BoardDialNumber with "[" and "]" in place
//           of its parentheses in kClosingBoxValue;
//   row 15: "├" in kClosingBoxTree, " Logon As " in kClosingBoxText, "\"GUEST\"" in
//           kClosingBoxValue, " w/password " in kClosingBoxText, the GuestPassword between
//           double quotes in kClosingBoxValue.
// Row 14 is 25 cells plus the name, so a BoardName of up to kClosingBoxMaxBoardName (19)
// characters keeps a blank cell before the border; row 15 is 41 cells.
inline constexpr uint8_t kClosingBoxCallRow = 14;
inline constexpr uint8_t kClosingBoxLogonRow = 15;
inline constexpr uint8_t kClosingBoxClearFirst = 19;
inline constexpr uint8_t kClosingBoxClearLast = 64;
inline constexpr uint8_t kClosingBoxTextColumn = 20;
inline constexpr uint8_t kClosingBoxMaxBoardName = 19;
inline constexpr uint8_t kClosingBoxFill = 0x4F;
inline constexpr uint8_t kClosingBoxTree = 0x4C;
inline constexpr uint8_t kClosingBoxText = 0x4F;
inline constexpr uint8_t kClosingBoxValue = 0x4E;

}  // namespace assets
