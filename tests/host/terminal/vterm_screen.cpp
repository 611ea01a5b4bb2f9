/*
 * Plays a terminal's part in memory with libvterm, so that tests can check what a byte stream
 * would show. Bytes go in through Feed, and the emulator's screen cells come back as plain
 * characters, colours and attributes. Cursor visibility, shape, blink and the alternate screen
 * instead arrive through a callback during feeding and are kept as members. Columns and rows count
 * from 0.
 */
#include "tests/host/terminal/vterm_screen.h"

#include "host/terminal/glyphs.h"
#include "pc/charset.h"

namespace terminal_test {

std::string TermColour::ToString() const {
  switch (kind) {
    case Kind::Default:
      return "default";
    case Kind::Index:
      return "index " + std::to_string(index);
    case Kind::Rgb:
      return "rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
  }
  return "?";
}

namespace {

TermColour Convert(const VTermColor& c, bool foreground) {
  // The default test comes first because a default colour also carries an indexed or RGB value,
  // which would otherwise be reported as an explicit colour.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return TermColour::Indexed(c.indexed.idx);
  return TermColour::FromRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : columns_(columns), rows_(rows) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Callbacks are registered before the reset, so the properties it sets reach the members.
  // Without the alternate screen enabled, libvterm would refuse the switch and altScreen_ would
  // stay unchanged.
  callbacks_.settermprop = &VtermScreen::SetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

int VtermScreen::SetTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* s = static_cast<VtermScreen*>(self);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      s->cursorVisible_ = value->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      s->cursorShape_ = value->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      s->cursorBlink_ = value->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      s->altScreen_ = value->boolean;
      break;
    default:
      break;
  }
  // Nonzero accepts the change; on 0 libvterm would not store the property.
  return 1;
}

void VtermScreen::Feed(std::string_view bytes, bool cp437) {
  if (!cp437) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  } else {
    std::string utf8;
    for (char c : bytes) {
      const uint8_t b = static_cast<uint8_t>(c);
      // Escape sequences are ASCII and pass unchanged; a high byte is converted, so 0x82 goes in
      // as é (C3 A9).
      if (b < 0x80) {
        utf8.push_back(c);
      } else {
        pc::AppendUtf8(utf8, pc::Cp437ToUnicode(b));
      }
    }
    vterm_input_write(vt_, utf8.data(), utf8.size());
  }
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  vterm_set_size(vt_, rows, columns);
}

TermCell VtermScreen::At(int column, int row) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  TermCell out;
  // A cell never written holds 0 and reads as a space, which lets RowText trim it.
  out.character = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = Convert(c.fg, true);
  out.bg = Convert(c.bg, false);
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  return out;
}

std::string VtermScreen::RowText(int row) const {
  std::string s;
  for (int x = 0; x < columns_; ++x) pc::AppendUtf8(s, At(x, row).character);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Unlike RowText, keeps trailing spaces; it stops at the right edge, so column 78 with count 5
// gives two characters on 80 columns.
std::string VtermScreen::Text(int column, int row, int count) const {
  std::string s;
  for (int x = column; x < column + count && x < columns_; ++x) {
    pc::AppendUtf8(s, At(x, row).character);
  }
  return s;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

}  // namespace terminal_test
