#pragma once
// A real terminal emulator (libvterm) to feed the front end's output into and read back cell by
// cell: characters, colours as the terminal stores them (default, palette index or RGB), bold and
// reverse, and the cursor with its visibility and shape.

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal_test {

struct TermColour {
  enum class Kind { Default, Index, Rgb } kind = Kind::Default;
  int index = 0;
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const TermColour&) const = default;
  std::string ToString() const;
  static TermColour Indexed(int i) { return {Kind::Index, i, 0, 0, 0}; }
  static TermColour FromRgb(uint8_t r, uint8_t g, uint8_t b) { return {Kind::Rgb, 0, r, g, b}; }
};

struct TermCell {
  char32_t character = U' ';  // an empty cell reads as a space
  TermColour fg, bg;
  bool bold = false, reverse = false;
};

class VtermScreen {
 public:
  VtermScreen(int columns, int rows);
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;
  ~VtermScreen();

  // Output of the program under test. With `cp437`, bytes 80h-FFh are CP437 characters (as a
  // CP437 terminal reads them) and are handed to the emulator as their Unicode equivalents.
  void Feed(std::string_view bytes, bool cp437 = false);
  void Resize(int columns, int rows);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  TermCell At(int column, int row) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  // `count` cells from `column` as UTF-8, blanks kept.
  std::string Text(int column, int row, int count) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  int CursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlinks() const { return cursorBlink_; }
  bool AltScreen() const { return altScreen_; }

 private:
  static int SetTermProp(VTermProp prop, VTermValue* value, void* self);

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  int columns_, rows_;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursorBlink_ = false;
  bool altScreen_ = false;
};

}  // namespace terminal_test
