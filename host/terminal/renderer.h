#pragma once
// The cell-diffing renderer: keeps what the terminal shows (front) and what the picture asks for
// (back), and sends only the difference, in as few bytes as it can find: the cheapest cursor
// moves, SGR changes only where the pen changes, erase-characters for blank runs, insert/delete
// characters for rows whose content moved sideways (the slides), and scroll-region scrolls for
// screens that moved up or down (smooth scrolling, at row granularity). The 80x25 screen is
// centred in a larger terminal. A terminal of 24 rows (the usual default) shows 24 of them: the
// top row is left out, as the screens keep their menus, fields and key hints below it, unless the
// cursor is on it; then the bottom row is. A smaller terminal gets a request to enlarge it.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "pc/picture.h"

namespace host::terminal {

struct RendererOptions {
  ColourMode colours = ColourMode::Indexed256;
  Charset charset = Charset::Utf8;
  bool eraseCharacters =
      true;                  // ECH and EL; they rely on the terminal erasing in the SGR background
  bool insertDelete = true;  // ICH and DCH
  bool scrollRegion = true;  // DECSTBM with SU and SD
  // The terminal wraps after the last column (autowrap left on): where the cursor is after a cell
  // in the last column is not known, and the bottom-right cell is never written.
  bool autowrap = false;
  bool cursorShape = true;  // DECSCUSR for the cursor's shape
};

class Renderer {
 public:
  static constexpr int kColumns = pc::Picture::kColumns;
  static constexpr int kRows = pc::Picture::kRows;

  explicit Renderer(RendererOptions options = {});

  // The terminal's size in cells. A change repaints everything on the next frame.
  void SetTerminalSize(int columns, int rows);
  int TerminalColumns() const { return columns_; }
  int TerminalRows() const { return rows_; }
  // The fewest rows the screen is shown in (one of its rows left out).
  static constexpr int kMinRows = kRows - 1;
  bool TooSmall() const { return columns_ < kColumns || rows_ < kMinRows; }
  // The screen's rows on the terminal (kRows, or kMinRows in a 24-row terminal) and the first of
  // them (0, or 1 when the top row is left out); as of the last frame.
  int ShownRows() const { return shownRows_; }
  int FirstShownRow() const { return firstRow_; }

  // The terminal's contents, pen and cursor are unknown (after a resize, a suspend, a first
  // start): the next frame clears the screen and paints every cell.
  void Invalidate();

  // Appends the bytes that bring the terminal from what it shows to `picture`: nothing when the
  // two look the same.
  void Render(const pc::Picture& picture, std::string& out);

  // Whether the last rendered picture has blinking cells that are visible in one blink phase: its
  // look changes with the phase.
  bool DependsOnBlink() const { return dependsOnBlink_; }

  // The picture's rows above its cursor, and the cursor row's cells left of the cursor, as lines
  // for the normal screen: colours as SGR, trailing black blanks dropped, each line ended with CR
  // LF, the pen reset at the end. Uses none of the state of the alternate screen.
  void AppendPrinted(const pc::Picture& picture, std::string& out) const;

  // Where the screen's top left cell is on the terminal (0-based).
  int OriginColumn() const { return originColumn_; }
  int OriginRow() const { return originRow_; }

  const ColourMapper& Colours() const { return colours_; }
  const GlyphTable& Glyphs() const { return glyphs_; }

 private:
  static constexpr uint32_t kUnknownGlyph = 0x100;  // a cell whose contents are not known
  struct Cell {
    uint32_t glyph = kUnknownGlyph;  // CP437 character; blanks are ' ' with kAnyInk
    uint32_t ink = kUnknownColour;
    uint32_t paper = kUnknownColour;
    bool operator==(const Cell&) const = default;
  };
  // An array indexed by the int columns and rows the renderer computes with, each inside it
  // (checked in debug builds).
  template <class T, size_t N>
  struct Cells : std::array<T, N> {
    using std::array<T, N>::operator[];
    T& operator[](int i) { return std::array<T, N>::operator[](Index(i)); }
    const T& operator[](int i) const { return std::array<T, N>::operator[](Index(i)); }
    static size_t Index(int i) {
      assert(i >= 0 && static_cast<size_t>(i) < N);
      return static_cast<size_t>(i);
    }
  };
  using Row = Cells<Cell, kColumns>;
  enum class CursorState { Unknown, Shown, Hidden };

  void ChooseShownRows(const pc::Picture& picture);
  void BuildBack(const pc::Picture& picture);
  void ShowTooSmall();
  uint32_t CommonBlankPaper() const;
  void ScrollRows();
  void ShiftRow(int y);
  void DiffRow(int y);
  void PlaceCursor(const pc::Picture& picture);
  void WriteCell(const Cell& cell);
  int MoveCost(int column, int row) const;
  void MoveTo(int column, int row);
  void Put(std::string_view bytes) { w_.append(bytes.data(), bytes.size()); }
  void PutCsi(int n, char final);
  bool RightMargin() const { return originColumn_ + kColumns < columns_; }
  static uint64_t HashRow(const Row& row);

  // A frame is built here and appended to the caller's string in one piece when it fits, which
  // every frame does: 25 rows of 80 cells, each with a 24-bit pen change, a glyph and a move,
  // come to less than this. A larger one would be passed on in pieces (RawWriter).
  static constexpr size_t kFrameCapacity = 256 * 1024;
  std::unique_ptr<char[]> frame_;
  RawWriter w_;

  RendererOptions options_;
  ColourMapper colours_;
  GlyphTable glyphs_;
  int columns_ = kColumns, rows_ = kRows;
  int originColumn_ = 0, originRow_ = 0;
  int shownRows_ = kRows, firstRow_ = 0;  // the picture rows firstRow_.. are terminal rows 0..

  Cells<Row, kRows> front_{}, back_{};
  Cells<uint64_t, kRows> frontHash_{}, backHash_{};
  int rowShift_ = 0, columnShift_ = 0;  // of the last picture: smooth scrolling rounded to cells
  bool needClear_ = true;
  bool tooSmallShown_ = false;
  bool dependsOnBlink_ = false;

  // What the terminal is known to be in.
  int cursorColumn_ = -1, cursorRow_ = -1;  // -1: unknown
  Pen pen_;
  CursorState cursorState_ = CursorState::Unknown;
  int cursorStyle_ = -1;  // DECSCUSR value last sent
};

}  // namespace host::terminal
