#pragma once
// Readers for the two formats the screens are kept in:
// - ANSI art: CP437 text with SGR colour escapes and cursor moves, 80 columns, as ANSI.SYS shows
//   it on a DOS text screen;
// - BIN: a raw text-mode image, a character byte and a colour byte per cell, 160 bytes a row.
// Either may end in a SAUCE record (the scene's metadata trailer), which is read and stripped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tools/cruncher/cell_grid.h"

namespace tools {

// The fields of a SAUCE 00 record that matter for text art.
struct Sauce {
  std::string title, author, group, date;  // trailing blanks removed
  uint32_t fileSize = 0;                   // bytes of art before the EOF marker
  uint8_t dataType = 0;                    // 1 character art, 5 binary text
  uint8_t fileType = 0;                    // with type 1: 0 ASCII, 1 ANSi; with type 5: width / 2
  uint16_t tInfo1 = 0, tInfo2 = 0;         // character art: width and height in cells
  uint8_t flags = 0;                       // bit 0: bright backgrounds instead of blink
  std::string fontName;                    // e.g. "IBM VGA"
};

// Splits a SAUCE record (and its comment block) off the end of `file`. Returns the record, if
// there is one, and narrows `file` to the art before it, dropping the EOF marker (1Ah) that
// precedes the record.
std::optional<Sauce> StripSauce(std::span<const uint8_t>& file);

// Interprets ANSI art. Unknown escape sequences are skipped. Writing into column 80 leaves the
// cursor there with a pending wrap: the next character goes to column 1 of the next row, while
// a CR or LF first cancels it, so files with and without line ends after full rows read alike.
CellGrid ReadAnsi(std::span<const uint8_t> art);

// Interprets a BIN image, 80 columns wide; a partial last row is an error.
CellGrid ReadBin(std::span<const uint8_t> art);

// Reads a file by its extension: .bin as BIN, anything else as ANSI art. Throws
// std::runtime_error naming the file when it cannot be read or is not 80 columns wide.
CellGrid ReadArtFile(const std::filesystem::path& path);

}  // namespace tools
