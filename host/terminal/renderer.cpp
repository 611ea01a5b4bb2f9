#include "host/terminal/renderer.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace host::terminal {

namespace {

// Bytes of CSI n <final>, with n left out when it is 1 (the default).
int CsiCost(int n) { return 3 + (n > 1 ? DecimalLength(static_cast<unsigned>(n)) : 0); }

template <class Out>
void AppendCsi(Out& out, int n, char final) {
  out.append("\x1b[", 2);
  if (n > 1) AppendDecimal(out, static_cast<unsigned>(n));
  out.push_back(final);
}

int CupCost(int column, int row) {
  if (column == 0 && row == 0) return 3;
  return 3 + DecimalLength(static_cast<unsigned>(row + 1)) +
         (column > 0 ? 1 + DecimalLength(static_cast<unsigned>(column + 1)) : 0);
}

template <class Out>
void AppendCup(Out& out, int column, int row) {
  out.append("\x1b[", 2);
  if (column != 0 || row != 0) {
    AppendDecimal(out, static_cast<unsigned>(row + 1));
    if (column > 0) {
      out.push_back(';');
      AppendDecimal(out, static_cast<unsigned>(column + 1));
    }
  }
  out.push_back('H');
}

// How to get the cursor from where it is to a cell: absolutely, or by a vertical then a
// horizontal part.
struct MovePlan {
  enum class Vertical { None, LineFeeds, Down, Up } vertical = Vertical::None;
  enum class Horizontal {
    None,
    Forward,
    Back,
    Return,
    ReturnForward
  } horizontal = Horizontal::None;
  bool absolute = true;
  int cost = 0;
};

MovePlan PlanMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  MovePlan best;
  best.cost = CupCost(toColumn, toRow);
  if (fromRow < 0) return best;

  MovePlan rel;
  rel.absolute = false;
  const int dy = toRow - fromRow;
  int v = 0;
  if (dy > 0) {
    v = CsiCost(dy);
    rel.vertical = MovePlan::Vertical::Down;
    if (dy < v) v = dy, rel.vertical = MovePlan::Vertical::LineFeeds;
  } else if (dy < 0) {
    v = CsiCost(-dy);
    rel.vertical = MovePlan::Vertical::Up;
  }
  int h = 0;
  const int fromStart = 1 + (toColumn > 0 ? CsiCost(toColumn) : 0);  // CR, then forward
  const MovePlan::Horizontal startKind =
      toColumn > 0 ? MovePlan::Horizontal::ReturnForward : MovePlan::Horizontal::Return;
  if (fromColumn < 0) {
    h = fromStart, rel.horizontal = startKind;
  } else if (toColumn > fromColumn) {
    h = CsiCost(toColumn - fromColumn), rel.horizontal = MovePlan::Horizontal::Forward;
  } else if (toColumn < fromColumn) {
    h = CsiCost(fromColumn - toColumn), rel.horizontal = MovePlan::Horizontal::Back;
    if (fromStart < h) h = fromStart, rel.horizontal = startKind;
  }
  rel.cost = v + h;
  return rel.cost < best.cost ? rel : best;
}

}  // namespace

Renderer::Renderer(RendererOptions options)
    : frame_(new char[kFrameCapacity]),
      w_(frame_.get(), kFrameCapacity),
      options_(options),
      colours_(options.colours),
      glyphs_(options.charset) {
  SetTerminalSize(kColumns, kRows);
}

void Renderer::SetTerminalSize(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  shownRows_ = rows_ >= kRows ? kRows : kMinRows;
  firstRow_ = shownRows_ == kRows ? 0 : 1;
  originColumn_ = std::max(0, (columns_ - kColumns) / 2);
  originRow_ = std::max(0, (rows_ - shownRows_) / 2);
  tooSmallShown_ = false;
  Invalidate();
}

void Renderer::Invalidate() {
  needClear_ = true;
  cursorColumn_ = cursorRow_ = -1;
  pen_ = Pen{};
  cursorState_ = CursorState::Unknown;
  cursorStyle_ = -1;
}

uint64_t Renderer::HashRow(const Row& row) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const Cell& c : row) {
    const uint64_t v =
        (uint64_t{c.ink} << 32 | c.paper) ^ (uint64_t{c.glyph} * 0x9E3779B97F4A7C15ull);
    h = (h ^ v) * 0x100000001B3ull;
  }
  return h;
}

void Renderer::BuildBack(const pc::Picture& picture) {
  // Smooth scrolling and panning show at cell granularity: a row (column) counts as scrolled
  // away once more than half of it is.
  rowShift_ = picture.rowScan * 2 > picture.charHeight ? 1 : 0;
  columnShift_ = picture.panPixels * 2 > picture.charWidth ? 1 : 0;
  ChooseShownRows(picture);

  // Within one picture an attribute byte always has the same colours, so pens are worked out
  // once per attribute.
  struct AttributePen {
    uint32_t ink, paper;
    bool visible;
    bool blinkShows;  // blinking ink that is visible in the other phase
  };
  AttributePen pens[256];
  bool known[256] = {};

  bool dependsOnBlink = false;
  for (int y = 0; y < shownRows_; ++y) {
    Cell* row = back_[y].data();
    const pc::PictureCell* source = &picture.At(columnShift_, firstRow_ + y + rowShift_);
    for (int x = 0; x < kColumns; ++x) {
      const pc::PictureCell& p = source[x];
      const uint8_t attribute = p.attribute;
      AttributePen& ap = pens[attribute];
      if (!known[attribute]) {
        known[attribute] = true;
        const Pen pen = colours_.Map(p.Ink(picture.blinkVisible), p.background, ap.visible);
        ap.ink = pen.ink;
        ap.paper = pen.paper;
        ap.blinkShows = false;
        if (p.blinks) colours_.Map(p.foreground, p.background, ap.blinkShows);
      }
      const bool blankGlyph = IsBlankGlyph(p.character);
      const bool blank = blankGlyph || !ap.visible;
      row[x] = {blank ? uint32_t{' '} : p.character, blank ? kAnyInk : ap.ink, ap.paper};
      dependsOnBlink |= ap.blinkShows && !blankGlyph;
    }
    backHash_[y] = HashRow(back_[y]);
  }
  dependsOnBlink_ = dependsOnBlink;
}

void Renderer::ChooseShownRows(const pc::Picture& picture) {
  if (shownRows_ == kRows) return;
  // The choice follows the cursor alone, so it stays put while the screens slide and change.
  const auto& c = picture.cursor;
  const bool cursorOnTop = c.visible && c.row - rowShift_ == 0 && c.column - columnShift_ >= 0 &&
                           c.column - columnShift_ < kColumns;
  firstRow_ = cursorOnTop ? 0 : 1;
}

void Renderer::PutCsi(int n, char final) { AppendCsi(w_, n, final); }

uint32_t Renderer::CommonBlankPaper() const {
  // Papers of blank cells, counted in a few slots (a screen has at most 16 backgrounds).
  uint32_t papers[16];
  int counts[16] = {};
  int used = 0;
  for (int y = 0; y < shownRows_; ++y) {
    for (const Cell& c : back_[y]) {
      if (c.ink != kAnyInk) continue;
      int i = 0;
      while (i < used && papers[i] != c.paper) ++i;
      if (i == used) {
        if (used == 16) continue;
        papers[used++] = c.paper;
      }
      ++counts[i];
    }
  }
  int best = -1;
  for (int i = 0; i < used; ++i) {
    if (best < 0 || counts[i] > counts[best]) best = i;
  }
  return best < 0 ? kDefaultColour : papers[best];
}

void Renderer::Render(const pc::Picture& picture, std::string& out) {
  w_.Begin(out);
  if (TooSmall()) {
    if (!tooSmallShown_) ShowTooSmall();
    w_.Finish();
    return;
  }
  if (tooSmallShown_) {
    tooSmallShown_ = false;
    Invalidate();
  }
  BuildBack(picture);
  const bool fresh = needClear_;
  if (needClear_) {
    needClear_ = false;
    Put("\x1b[0m");
    pen_ = {kDefaultColour, kDefaultColour};
    // When the screen fills the terminal exactly, the clear may as well leave the picture's most
    // common blank behind (the screen is erased in the current background); with margins around
    // the screen it must leave the terminal's own background.
    uint32_t paper = kDefaultColour;
    if (options_.eraseCharacters && columns_ == kColumns && rows_ == shownRows_) {
      paper = CommonBlankPaper();
      // Reverse video is not a background a terminal erases in.
      if (colours_.Mode() == ColourMode::Monochrome && paper != 0) paper = kDefaultColour;
      if (paper != kDefaultColour) colours_.Transition(w_, pen_, {kAnyInk, paper});
    }
    Put("\x1b[2J");
    Row blank;
    blank.fill(Cell{' ', kAnyInk, paper});
    front_.fill(blank);
    frontHash_.fill(HashRow(blank));
  }
  // Nothing to move about on a freshly cleared screen.
  if (options_.scrollRegion && !fresh) ScrollRows();
  for (int y = 0; y < shownRows_; ++y) {
    if (frontHash_[y] == backHash_[y] && front_[y] == back_[y]) continue;
    if (options_.insertDelete && !fresh) ShiftRow(y);
    DiffRow(y);
    frontHash_[y] = backHash_[y];
  }
  PlaceCursor(picture);
  w_.Finish();
}

void Renderer::ShowTooSmall() {
  tooSmallShown_ = true;
  Put("\x1b[0m\x1b[2J\x1b[?25l");
  constexpr int kLines = 3;
  std::string lines[kLines] = {"Please make this terminal at least 80 x 24.", "It is ",
                               "Keys typed meanwhile are ignored."};
  AppendDecimal(lines[1], static_cast<unsigned>(columns_));
  lines[1] += " x ";
  AppendDecimal(lines[1], static_cast<unsigned>(rows_));
  lines[1] += " now.";
  const int top = std::max(0, rows_ / 2 - 1);
  for (int i = 0; i < kLines && top + i < rows_; ++i) {
    std::string& line = lines[i];
    if (static_cast<int>(line.size()) > columns_) line.resize(static_cast<size_t>(columns_));
    AppendCup(w_, (columns_ - static_cast<int>(line.size())) / 2, top + i);
    Put(line);
  }
  cursorColumn_ = cursorRow_ = -1;
  pen_ = {kDefaultColour, kDefaultColour};
  cursorState_ = CursorState::Hidden;
  needClear_ = true;
}

void Renderer::ScrollRows() {
  const int rows = shownRows_;
  int differing = 0;
  for (int y = 0; y < rows; ++y) differing += frontHash_[y] != backHash_[y];
  if (differing < 3) return;

  // Shift k: the terminal's row y + k becomes row y. Worth it when it puts at least two more rows
  // right than it breaks.
  int bestShift = 0, bestGain = 1;
  for (int k = -(rows - 1); k < rows; ++k) {
    if (k == 0) continue;
    int gain = 0;
    for (int y = 0; y < rows; ++y) {
      const int from = y + k;
      if (from >= 0 && from < rows && backHash_[y] == frontHash_[from]) ++gain;
      if (backHash_[y] == frontHash_[y]) --gain;
    }
    if (gain > bestGain) bestGain = gain, bestShift = k;
  }
  if (bestShift == 0) return;

  // Scrolling fills the vacated lines in the current background across the whole width, margins
  // included, so the margins need the default pen.
  if (columns_ > kColumns && !(pen_.paper == kDefaultColour && pen_.ink == kDefaultColour)) {
    colours_.Transition(w_, pen_, {kDefaultColour, kDefaultColour});
  }
  const bool region = originRow_ != 0 || rows_ != rows;
  if (region) {
    Put("\x1b[");
    AppendDecimal(w_, static_cast<unsigned>(originRow_ + 1));
    w_.push_back(';');
    AppendDecimal(w_, static_cast<unsigned>(originRow_ + rows));
    w_.push_back('r');
  }
  PutCsi(std::abs(bestShift), bestShift > 0 ? 'S' : 'T');
  if (region) {
    Put("\x1b[r");
    cursorColumn_ = cursorRow_ = 0;  // DECSTBM homes the cursor
  }

  Row unknown;
  unknown.fill(Cell{});
  const uint64_t unknownHash = HashRow(unknown);
  Cells<Row, kRows> moved;
  Cells<uint64_t, kRows> movedHash;
  for (int y = 0; y < rows; ++y) {
    const int from = y + bestShift;
    if (from >= 0 && from < rows) {
      moved[y] = front_[from];
      movedHash[y] = frontHash_[from];
    } else {
      moved[y] = unknown;
      movedHash[y] = unknownHash;
    }
  }
  front_ = moved;
  frontHash_ = movedHash;
}

void Renderer::ShiftRow(int y) {
  const Row& b = back_[y];
  Row& f = front_[y];
  int first = 0, last = kColumns - 1;
  while (first < kColumns && b[first] == f[first]) ++first;
  if (first == kColumns) return;
  while (last > first && b[last] == f[last]) --last;
  const int span = last - first + 1;
  int changed = 0;
  for (int x = first; x <= last; ++x) changed += !(b[x] == f[x]);

  constexpr int kMaxShift = 8;
  const Cell unknown{};
  auto same = [](const Cell* p, const Cell* q, int n) {
    return n <= 0 || std::memcmp(p, q, sizeof(Cell) * static_cast<size_t>(n)) == 0;
  };
  // Deleting or inserting characters shifts the rest of the terminal line; the second operation
  // of each pair shifts it back, so cells right of the span and the margin stay as they were.
  const bool restoreTail = last < kColumns - 1 || RightMargin();
  for (int d = 1; d <= kMaxShift && d < span; ++d) {
    // Not worth two moves and two operations when only a few cells changed.
    if (changed <= d + 6) return;
    if (same(&b[first], &f[first + d], span - d)) {
      // Content moved left by d: delete d cells at the span's start, insert d at its new end.
      MoveTo(originColumn_ + first, originRow_ + y);
      PutCsi(d, 'P');
      std::copy(f.begin() + first + d, f.end(), f.begin() + first);
      std::fill(f.end() - d, f.end(), unknown);
      if (restoreTail) {
        const int at = last - d + 1;
        MoveTo(originColumn_ + at, originRow_ + y);
        PutCsi(d, '@');
        std::copy_backward(f.begin() + at, f.end() - d, f.end());
        std::fill(f.begin() + at, f.begin() + at + d, unknown);
      }
      return;
    }
    if (same(&b[first + d], &f[first], span - d)) {
      // Content moved right by d: delete the d cells that fall off the span's end, insert d at its
      // start.
      if (restoreTail) {
        const int at = last - d + 1;
        MoveTo(originColumn_ + at, originRow_ + y);
        PutCsi(d, 'P');
        std::copy(f.begin() + at + d, f.end(), f.begin() + at);
        std::fill(f.end() - d, f.end(), unknown);
      }
      MoveTo(originColumn_ + first, originRow_ + y);
      PutCsi(d, '@');
      std::copy_backward(f.begin() + first, f.end() - d, f.end());
      std::fill(f.begin() + first, f.begin() + first + d, unknown);
      return;
    }
  }
}

void Renderer::WriteCell(const Cell& cell) {
  if (cell.paper != pen_.paper || (cell.ink != pen_.ink && cell.ink != kAnyInk)) {
    colours_.Transition(w_, pen_, {cell.ink, cell.paper});
  }
  glyphs_.Put(w_, static_cast<uint8_t>(cell.glyph));
  if (cursorColumn_ >= 0 && cursorColumn_ < columns_ - 1) {
    ++cursorColumn_;
  } else if (options_.autowrap) {
    // Some terminals wrap at once, others on the next character: the cursor is somewhere.
    cursorColumn_ = cursorRow_ = -1;
  }  // else autowrap is off: the cursor stops in the last column
}

void Renderer::DiffRow(int y) {
  const Row& b = back_[y];
  Row& f = front_[y];
  const int row = originRow_ + y;
  constexpr int kMaxGap = 8;  // unchanged cells worth rewriting instead of moving over them

  int x = 0;
  for (;;) {
    while (x < kColumns && b[x] == f[x]) ++x;
    if (x == kColumns) break;
    const int column = originColumn_ + x;

    // Rewriting a few unchanged cells can be cheaper than moving over them.
    if (cursorRow_ == row && cursorColumn_ >= originColumn_ && cursorColumn_ < column &&
        column - cursorColumn_ <= kMaxGap) {
      const int from = cursorColumn_ - originColumn_;
      Pen pen = pen_;
      int rewrite = 0;
      for (int i = from; i < x; ++i) {
        rewrite += colours_.TransitionCost(pen, {b[i].ink, b[i].paper});
        rewrite += glyphs_.Length(static_cast<uint8_t>(b[i].glyph));
      }
      if (rewrite <= MoveCost(column, row)) {
        for (int i = from; i < x; ++i) WriteCell(b[i]);
      }
    }
    if (options_.autowrap && column == columns_ - 1 && row == rows_ - 1) {
      // Writing the bottom-right cell of a wrapping terminal scrolls it: the cell is left as the
      // clear left it.
      f[x] = b[x];
      ++x;
      continue;
    }
    if (cursorColumn_ != column || cursorRow_ != row) MoveTo(column, row);

    // A run of blanks in one background can be erased instead of written.
    const Cell& cell = b[x];
    const bool erasable = options_.eraseCharacters && cell.ink == kAnyInk &&
                          !(colours_.Mode() == ColourMode::Monochrome && cell.paper != 0);
    if (erasable) {
      int n = 1;
      while (x + n < kColumns && b[x + n] == cell) ++n;
      if (n >= 4) {
        const bool toLineEnd = x + n == kColumns && !RightMargin();
        bool more = false;
        for (int i = x + n; i < kColumns && !more; ++i) more = !(b[i] == f[i]);
        const int cost = toLineEnd ? 3 : CsiCost(n) + (more ? CsiCost(n) : 0);
        if (cost < n) {
          colours_.Transition(w_, pen_, {kAnyInk, cell.paper});
          if (toLineEnd) {
            Put("\x1b[K");
          } else {
            PutCsi(n, 'X');
          }
          std::fill(f.begin() + x, f.begin() + x + n, cell);
          x += n;
          continue;
        }
      }
    }
    WriteCell(cell);
    f[x] = cell;
    ++x;
  }
  // Cells rewritten over gaps were already equal; the row is now what the picture asks for.
  f = b;
}

int Renderer::MoveCost(int column, int row) const {
  if (column == cursorColumn_ && row == cursorRow_) return 0;
  return PlanMove(cursorColumn_, cursorRow_, column, row).cost;
}

void Renderer::MoveTo(int column, int row) {
  if (column == cursorColumn_ && row == cursorRow_) return;
  const MovePlan plan = PlanMove(cursorColumn_, cursorRow_, column, row);
  if (plan.absolute) {
    AppendCup(w_, column, row);
  } else {
    const int dy = row - cursorRow_;
    switch (plan.vertical) {
      case MovePlan::Vertical::None:
        break;
      case MovePlan::Vertical::LineFeeds:
        for (int i = 0; i < dy; ++i)
          w_.push_back('\n');  // no output processing: LF keeps the column
        break;
      case MovePlan::Vertical::Down:
        PutCsi(dy, 'B');
        break;
      case MovePlan::Vertical::Up:
        PutCsi(-dy, 'A');
        break;
    }
    switch (plan.horizontal) {
      case MovePlan::Horizontal::None:
        break;
      case MovePlan::Horizontal::Forward:
        PutCsi(column - cursorColumn_, 'C');
        break;
      case MovePlan::Horizontal::Back:
        PutCsi(cursorColumn_ - column, 'D');
        break;
      case MovePlan::Horizontal::Return:
        w_.push_back('\r');
        break;
      case MovePlan::Horizontal::ReturnForward:
        w_.push_back('\r');
        PutCsi(column, 'C');
        break;
    }
  }
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Renderer::PlaceCursor(const pc::Picture& picture) {
  const auto& c = picture.cursor;
  const int x = c.column - columnShift_, y = c.row - rowShift_ - firstRow_;
  const bool visible = c.visible && x >= 0 && x < kColumns && y >= 0 && y < shownRows_;
  if (!visible) {
    if (cursorState_ != CursorState::Hidden) Put("\x1b[?25l");
    cursorState_ = CursorState::Hidden;
    return;
  }
  MoveTo(originColumn_ + x, originRow_ + y);
  // The VGA cursor is a band of scan lines and always blinks: a band of about half the cell or
  // more is a block, a thinner one in the lower half an underline, one higher up a bar. "About":
  // the BIOS's half-cell cursor leaves a 16-line cell's last line free (lines 8-14, the insert
  // cursor), so one line short of half still counts.
  const int h = std::max(1, picture.charHeight);
  const int thickness = c.endLine - c.startLine + 1;
  const int style = (thickness + 1) * 2 >= h ? 1 : (c.startLine * 2 >= h ? 3 : 5);
  if (options_.cursorShape && style != cursorStyle_) {
    Put("\x1b[");
    AppendDecimal(w_, static_cast<unsigned>(style));
    Put(" q");
    cursorStyle_ = style;
  }
  if (cursorState_ != CursorState::Shown) Put("\x1b[?25h");
  cursorState_ = CursorState::Shown;
}

void Renderer::AppendPrinted(const pc::Picture& picture, std::string& out) const {
  const int rows = std::clamp(picture.cursor.row, 0, kRows);
  Pen pen{kDefaultColour, kDefaultColour};
  auto line = [&](int y, int width) {
    // Cells up to the last one that is not a blank on black.
    int end = 0;
    for (int x = 0; x < width; ++x) {
      const pc::PictureCell& p = picture.At(x, y);
      const bool blank = IsBlankGlyph(p.character) || p.foreground == p.background;
      if (!blank || !(p.background == pc::Rgb{})) end = x + 1;
    }
    for (int x = 0; x < end; ++x) {
      const pc::PictureCell& p = picture.At(x, y);
      bool visible = false;
      const Pen cellPen = colours_.Map(p.foreground, p.background, visible);
      if (IsBlankGlyph(p.character) || !visible) {
        colours_.Transition(out, pen, {kAnyInk, cellPen.paper});
        out.push_back(' ');
      } else {
        colours_.Transition(out, pen, cellPen);
        glyphs_.Append(out, p.character);
      }
    }
    colours_.Transition(out, pen, {kDefaultColour, kDefaultColour});
  };
  for (int y = 0; y < rows; ++y) {
    line(y, kColumns);
    out.append("\r\n", 2);
  }
  if (rows < kRows) line(rows, std::clamp(picture.cursor.column, 0, kColumns));
}

}  // namespace host::terminal
