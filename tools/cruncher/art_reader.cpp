/*
 * Turns ANSI or BIN art files into a grid of 80-column text cells. ReadArtFile loads the bytes,
 * has StripSauce narrow a view of them to the art itself, checks the width the record gives and
 * picks a reader by extension. The BIN reader copies cells straight across, while the ANSI reader
 * acts as a small terminal whose cursor, colour and pending wrap carry over from one byte to the
 * next. The views point into the loaded bytes and must not outlive them. Problems surface as
 * std::runtime_error, to which ReadArtFile adds the path.
 */
#include "tools/cruncher/art_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tools {
namespace {

constexpr size_t kSauceSize = 128;
constexpr uint8_t kEof = 0x1A;
constexpr uint8_t kEsc = 0x1B;

// Does no bounds check: StripSauce passes a full 128-byte record, and its last field ends exactly
// there (106 + 22).
std::string Field(std::span<const uint8_t> bytes, size_t offset, size_t length) {
  std::string s(reinterpret_cast<const char*>(bytes.data() + offset), length);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Reads the lowest byte first, so 50h 00h gives 80. The length may be at most 4, as a larger shift
// would be undefined.
uint32_t Little(std::span<const uint8_t> bytes, size_t offset, size_t length) {
  uint32_t v = 0;
  for (size_t i = 0; i < length; ++i) v |= uint32_t{bytes[offset + i]} << (8 * i);
  return v;
}

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white) to the VGA's order.
constexpr std::array<uint8_t, 8> kAnsiToVga = {0, 4, 2, 6, 1, 5, 3, 7};

// Good for one run, since Run moves the grid out at the end.
class AnsiInterpreter {
 public:
  CellGrid Run(std::span<const uint8_t> art) {
    size_t i = 0;
    while (i < art.size()) {
      const uint8_t b = art[i];
      if (b == kEof) break;
      // An ESC without a following '[' is not skipped but drawn as character 1Bh.
      if (b == kEsc && i + 1 < art.size() && art[i + 1] == '[') {
        i = Sequence(art, i + 2);
        continue;
      }
      ++i;
      switch (b) {
        case '\r':
          column_ = 1;
          pendingWrap_ = false;
          break;
        case '\n':
          // Files from Unix tools end lines with LF alone, so LF also returns to column 1.
          row_ = std::min(row_ + 1, kMaxRows);
          column_ = 1;
          pendingWrap_ = false;
          break;
        case '\t':
          // Moves to the next of columns 9, 17, 25 and so on without writing: columns 1 to 8 go to
          // 9, and 73 or beyond stops at 80.
          column_ = std::min(CellGrid::kColumns, (column_ - 1) / 8 * 8 + 9);
          break;
        default:
          Put(b);
      }
    }
    return std::move(grid_);
  }

 private:
  void Put(uint8_t character) {
    if (pendingWrap_) {
      column_ = 1;
      // At the row limit the cursor stays put, so further text overwrites the last row.
      row_ = std::min(row_ + 1, kMaxRows);
      pendingWrap_ = false;
    }
    grid_.Set(column_, row_, Cell{character, attribute_});
    if (column_ == CellGrid::kColumns) {
      pendingWrap_ = true;
    } else {
      ++column_;
    }
  }

  // Parses one control sequence whose parameters start at `i`; returns the index after it.
  size_t Sequence(std::span<const uint8_t> art, size_t i) {
    std::vector<int> params;
    int value = -1;  // -1: parameter left out
    bool privateMode = false;
    for (; i < art.size(); ++i) {
      const uint8_t b = art[i];
      if (b >= '0' && b <= '9') {
        // Capping after each digit keeps the next multiplication by ten far from overflow.
        value = std::min((value < 0 ? 0 : value) * 10 + (b - '0'), kMaxParameter);
        value = std::min(value, 9999);
      } else if (b == ';') {
        params.push_back(value);
        value = -1;
      } else if (b == '?' || b == '=' || b == '>' || b == '<') {
        privateMode = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        // The last parameter is pushed even when left out, so Execute can count on params[0]:
        // ESC[m arrives as a single -1.
        params.push_back(value);
        // Private sequences such as ESC[?7h are consumed to their final byte but not carried out.
        if (!privateMode) Execute(b, params);
        return i + 1;
      } else if (b < 0x20 || b > 0x7E) {
        return i;  // not a sequence after all: let the byte be read as text
      }
    }
    return i;
  }

  // Treats a missing, omitted or zero parameter as the fallback, so ESC[;5H goes to row 1, column
  // 5.
  static int Count(const std::vector<int>& params, size_t index, int fallback) {
    if (index >= params.size() || params[index] <= 0) return fallback;
    return params[index];
  }

  void Execute(uint8_t final, const std::vector<int>& params) {
    const int n = Count(params, 0, 1);
    switch (final) {
      case 'A':
        row_ = std::max(1, row_ - n);
        break;
      case 'B':
        row_ = std::min(row_ + n, kMaxRows);
        break;
      case 'C':
        column_ = std::min(CellGrid::kColumns, column_ + n);
        break;
      case 'D':
        column_ = std::max(1, column_ - n);
        break;
      case 'H':
      case 'f':
        row_ = std::min(Count(params, 0, 1), kMaxRows);
        column_ = std::min(CellGrid::kColumns, Count(params, 1, 1));
        break;
      case 's':
        savedColumn_ = column_;
        savedRow_ = row_;
        // Returns instead of breaking, as the colour case does, so a pending wrap survives; cursor
        // moves and erasing cancel it below.
        return;
      case 'u':
        column_ = savedColumn_;
        row_ = savedRow_;
        break;
      case 'J':
        if (params[0] == 2) {  // ANSI.SYS clears the screen and homes the cursor
          grid_.Clear();
          column_ = row_ = 1;
        }
        break;
      case 'K':
        // Erases from the cursor to column 80 in the current colours and leaves the cursor where
        // it is.
        for (int c = column_; c <= CellGrid::kColumns; ++c)
          grid_.Set(c, row_, Cell{0x20, attribute_});
        break;
      case 'm':
        Sgr(params);
        return;
      default:
        return;  // modes, reports and the like change nothing on the picture
    }
    pendingWrap_ = false;
  }

  // Applies the codes from left to right to the current attribute. From 07h, "1;33" gives 0Fh and
  // then 0Eh, because the foreground codes 30 to 37 keep the bright bit.
  void Sgr(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      const int p = params[k] < 0 ? 0 : params[k];
      if (p == 0) {
        attribute_ = 0x07;
      } else if (p == 1) {
        attribute_ |= 0x08;
      } else if (p == 2 || p == 22) {
        attribute_ &= 0xF7;
      } else if (p == 5 || p == 6) {
        attribute_ |= 0x80;
      } else if (p == 25) {
        attribute_ &= 0x7F;
      } else if (p == 7) {  // ANSI.SYS reverse video: foreground and background change places
        // Brightness and blink stay in place while the three-bit colours swap: 1Fh becomes 79h.
        attribute_ = static_cast<uint8_t>((attribute_ & 0x88) | ((attribute_ & 0x07) << 4) |
                                          ((attribute_ >> 4) & 0x07));
      } else if (p >= 30 && p <= 37) {
        attribute_ =
            static_cast<uint8_t>((attribute_ & 0xF8) | kAnsiToVga[static_cast<size_t>(p - 30)]);
      } else if (p == 39) {
        attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | 0x07);
      } else if (p >= 40 && p <= 47) {
        attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) |
                                          (kAnsiToVga[static_cast<size_t>(p - 40)] << 4));
      } else if (p == 49) {
        attribute_ &= 0x8F;
      } else if (p >= 90 && p <= 97) {
        attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | 0x08 |
                                          kAnsiToVga[static_cast<size_t>(p - 90)]);
      } else if (p >= 100 && p <= 107) {
        // A bright background is the attribute's bit 7, which this screen shows as blink.
        attribute_ = static_cast<uint8_t>((attribute_ & 0x0F) | 0x80 |
                                          (kAnsiToVga[static_cast<size_t>(p - 100)] << 4));
      } else if ((p == 38 || p == 48) && k + 1 < params.size()) {
        // Without the skip, the operands of 38;5;31 would be taken as blink and red. Skipping past
        // the end of the list just ends the loop.
        k += params[k + 1] == 5 ? 2u : 4u;  // 256-colour and RGB forms: skip their operands
      }
    }
  }

  CellGrid grid_;
  // Art is a few screens long; a file that moves the cursor further down is cut there, so that a
  // damaged or hostile file cannot make the grid grow without bound.
  static constexpr int kMaxRows = 1000;
  // Parameters beyond this mean nothing to a cursor move or a colour; they saturate.
  static constexpr int kMaxParameter = 9999;
  int column_ = 1, row_ = 1;
  int savedColumn_ = 1, savedRow_ = 1;
  // Set only while the cursor stands in column 80 with that cell just written.
  bool pendingWrap_ = false;
  uint8_t attribute_ = 0x07;
};

}  // namespace

// Leaves `file` untouched when there is no record.
std::optional<Sauce> StripSauce(std::span<const uint8_t>& file) {
  if (file.size() < kSauceSize) return std::nullopt;
  const auto record = file.subspan(file.size() - kSauceSize);
  if (std::memcmp(record.data(), "SAUCE00", 7) != 0) return std::nullopt;
  Sauce s;
  s.title = Field(record, 7, 35);
  s.author = Field(record, 42, 20);
  s.group = Field(record, 62, 20);
  s.date = Field(record, 82, 8);
  s.fileSize = Little(record, 90, 4);
  s.dataType = record[94];
  s.fileType = record[95];
  s.tInfo1 = static_cast<uint16_t>(Little(record, 96, 2));
  s.tInfo2 = static_cast<uint16_t>(Little(record, 98, 2));
  const size_t comments = record[104];
  s.flags = record[105];
  s.fontName = Field(record, 106, 22);

  size_t end = file.size() - kSauceSize;
  // A five-byte tag and 64 bytes per comment line, so two lines take 133 bytes.
  const size_t commentBlock = 5 + 64 * comments;
  // The size test comes first so that the comparison cannot start before the file; without the
  // tag, these bytes remain part of the art.
  if (comments > 0 && end >= commentBlock &&
      std::memcmp(file.data() + end - commentBlock, "COMNT", 5) == 0) {
    end -= commentBlock;
  }
  if (end > 0 && file[end - 1] == kEof) --end;
  file = file.first(end);
  return s;
}

CellGrid ReadAnsi(std::span<const uint8_t> art) { return AnsiInterpreter().Run(art); }

CellGrid ReadBin(std::span<const uint8_t> art) {
  constexpr size_t kRowBytes = 2 * CellGrid::kColumns;
  if (art.size() % kRowBytes != 0) {
    throw std::runtime_error("BIN image of " + std::to_string(art.size()) +
                             " bytes is not a whole number of 160-byte rows");
  }
  CellGrid grid;
  const int rows = static_cast<int>(art.size() / kRowBytes);
  grid.EnsureRows(rows);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= CellGrid::kColumns; ++c) {
      // Two bytes per cell: column 1 of row 2 is at (80 + 0) * 2 = 160.
      const size_t at = static_cast<size_t>(((r - 1) * CellGrid::kColumns + (c - 1)) * 2);
      grid.Set(c, r, Cell{art[at], art[at + 1]});
    }
  }
  return grid;
}

CellGrid ReadArtFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  std::span<const uint8_t> art(bytes);
  const auto sauce = StripSauce(art);
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  try {
    if (extension == ".bin") {
      // The file type holds half the width, so 40 means 80 columns; 0 is accepted as no width
      // given.
      if (sauce && sauce->dataType == 5 && sauce->fileType != 0 && sauce->fileType != 40) {
        throw std::runtime_error("BIN image is " + std::to_string(sauce->fileType * 2) +
                                 " columns wide, not 80");
      }
      // The SAUCE file size is exact; it keeps a last cell whose colour byte happens to be 1Ah.
      if (sauce && sauce->fileSize > 0 && sauce->fileSize <= bytes.size()) {
        // Cut from the whole file again, since StripSauce may already have taken that last byte
        // for the EOF marker.
        art = std::span<const uint8_t>(bytes).first(sauce->fileSize);
      }
      return ReadBin(art);
    }
    if (sauce && sauce->dataType == 1 && sauce->tInfo1 != 0 && sauce->tInfo1 != 80) {
      throw std::runtime_error("ANSI art is " + std::to_string(sauce->tInfo1) +
                               " columns wide, not 80");
    }
    return ReadAnsi(art);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

}  // namespace tools
