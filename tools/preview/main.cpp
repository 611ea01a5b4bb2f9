// quorvelin_preview: draws text screens to a PNG as a VGA shows them. Layers are put into an
// empty 200-row text buffer in the order given, then the chosen rows are drawn.
//
//   quorvelin_preview -o menu.png --screen MainMenuScreen@1,1
//   quorvelin_preview -o form.png --screen ReviewerFormScreen@1,1 --screen SoundHintScreen@25,19
//   quorvelin_preview -o panel.png --rows 8-32 --screen CoderFormScreen@1,1 --screen
//   SoundPanelScreen
//
// Layers:
//   --screen NAME[@ROW,COL]   an embedded screen, decoded at its own cell unless ROW,COL is given
//   --crunched FILE@ROW,COL   crunched bytes from a file, decoded there
//   --art FILE[@ROW]          an ANSI or BIN art file, placed from ROW (default 1)
//   --dump FILE[@ROW]         raw text memory (e.g. a 4000-byte screen dump), placed from ROW
//   --recolour COL,ROW,N,ATTR N cells from COL,ROW take the colour ATTR (e.g. 0x4B), as the
//                             program's own writes do (the menu highlight, say)
// Options:
//   --rows FIRST-LAST   buffer rows to draw (default 1-25)
//   --columns FIRST-LAST  columns to draw (default 1-80)
//   --fit N             fit the picture into an N x N square as a 4:3 monitor shows the mode,
//                       centred on black (an icon), instead of pixel for pixel
//   --blink-hidden      draw blinking characters in their hidden phase
//   --eight-dots        8-dot cells (640 pixels wide) instead of the VGA's 9
//   --font FILE         a PSF 8x16 font (default: console-data's default8x16)
//   --scale N           repeat every pixel N times each way (1-4)

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/screens.h"
#include "host/picture/font.h"
#include "host/picture/image_fit.h"
#include "host/picture/png_writer.h"
#include "host/picture/text_page.h"
#include "host/picture/text_renderer.h"
#include "screen/uncrunch.h"
#include "tools/cruncher/art_reader.h"

namespace {

constexpr int kBufferRows = 200;
constexpr size_t kRowBytes = 160;

struct Place {
  std::string what;
  int row = 0, column = 0;  // 0: not given
};

// Splits "NAME@ROW,COL" or "NAME@ROW".
Place ParsePlace(const std::string& arg) {
  Place p;
  const auto at = arg.rfind('@');
  p.what = arg.substr(0, at);
  if (at == std::string::npos) return p;
  const std::string where = arg.substr(at + 1);
  const auto comma = where.find(',');
  try {
    p.row = std::stoi(where.substr(0, comma));
    if (comma != std::string::npos) p.column = std::stoi(where.substr(comma + 1));
  } catch (const std::exception&) {
    throw std::runtime_error("bad place '" + where + "' (expected ROW or ROW,COL)");
  }
  if (p.row < 1 || p.row > kBufferRows || p.column < 0 || p.column > 80) {
    throw std::runtime_error("place '" + where + "' is off the text buffer");
  }
  return p;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Offset(int row, int column) {
  return static_cast<size_t>(row - 1) * kRowBytes +
         static_cast<size_t>(std::max(column, 1) - 1) * 2;
}

void PutScreen(std::vector<uint8_t>& text, const Place& p) {
  for (const auto& resource : assets::ScreenResources()) {
    if (resource.name == p.what) {
      const int row = p.row ? p.row : resource.row;
      const int column = p.column ? p.column : resource.column;
      screen::UncrunchInto(text, Offset(row, column), resource.bytes);
      return;
    }
  }
  std::string names;
  for (const auto& resource : assets::ScreenResources()) names += " " + std::string(resource.name);
  throw std::runtime_error("no screen named '" + p.what + "'; there are:" + names);
}

void PutCells(std::vector<uint8_t>& text, int row, const std::vector<uint8_t>& cells) {
  const size_t at = Offset(row, 1);
  std::copy_n(cells.begin(), std::min(cells.size(), text.size() - at),
              text.begin() + static_cast<std::ptrdiff_t>(at));
}

// The preview draws only what a VGA in mode 3 shows: an 8x16 font with all 256 characters.
host::picture::VgaFont LoadFont(const std::string& path) {
  host::picture::VgaFont font = host::picture::VgaFont::Load(path);
  if (font.Height() != 16) {
    throw std::runtime_error(path + ": font is 8x" + std::to_string(font.Height()) + ", not 8x16");
  }
  if (!font.Unmapped().empty()) {
    throw std::runtime_error(path + ": font has no glyph for CP437 code " +
                             std::to_string(font.Unmapped().front()));
  }
  return font;
}

int Usage() {
  std::cerr << "usage: quorvelin_preview -o OUT.png [--rows FIRST-LAST] [--columns FIRST-LAST] "
               "[--blink-hidden] [--eight-dots] [--font FILE] [--scale N | --fit N]\n"
               "       LAYER... with LAYER one of --screen NAME[@ROW,COL], --crunched "
               "FILE@ROW,COL, --art FILE[@ROW], --dump FILE[@ROW]\n";
  return 2;
}

// --recolour COL,ROW,COUNT,ATTRIBUTE: COUNT cells from COL,ROW take the attribute.
void Recolour(std::vector<uint8_t>& text, const char* cells) {
  int column = 0, row = 0, count = 0;
  int attribute = 0;
  if (std::sscanf(cells, "%d,%d,%d,%i", &column, &row, &count, &attribute) != 4 || column < 1 ||
      column > 80 || row < 1 || row > kBufferRows || count < 0 || attribute < 0 ||
      attribute > 0xFF) {
    throw std::runtime_error("--recolour needs COL,ROW,COUNT,ATTRIBUTE");
  }
  for (size_t at = Offset(row, column) + 1, n = 0; n < size_t(count) && at < text.size();
       ++n, at += 2) {
    text[at] = static_cast<uint8_t>(attribute);
  }
}

// Draws the layer option `arg` with its value into `text`; false when `arg` is no layer.
bool PutLayer(const std::string& arg, const char* value, std::vector<uint8_t>& text) {
  if (arg == "--screen") {
    PutScreen(text, ParsePlace(value));
  } else if (arg == "--crunched") {
    const Place p = ParsePlace(value);
    if (p.row == 0) throw std::runtime_error("--crunched needs FILE@ROW,COL");
    screen::UncrunchInto(text, Offset(p.row, p.column), ReadBytes(p.what));
  } else if (arg == "--art") {
    const Place p = ParsePlace(value);
    const tools::CellGrid grid = tools::ReadArtFile(p.what);
    std::vector<uint8_t> cells;
    for (int r = 1; r <= grid.Rows(); ++r) {
      for (int c = 1; c <= tools::CellGrid::kColumns; ++c) {
        cells.push_back(grid.At(c, r).character);
        cells.push_back(grid.At(c, r).attribute);
      }
    }
    PutCells(text, p.row ? p.row : 1, cells);
  } else if (arg == "--dump") {
    const Place p = ParsePlace(value);
    PutCells(text, p.row ? p.row : 1, ReadBytes(p.what));
  } else {
    return false;
  }
  return true;
}

// What the command line asks for: the layers drawn into `text`, and how to show which part.
struct Preview {
  std::string output, fontPath = host::picture::VgaFont::DefaultPath();
  int first = 1, last = 25, scale = 1, firstColumn = 1, lastColumn = 80, fit = 0;
  host::picture::TextPageOptions options;
  std::vector<uint8_t> text = std::vector<uint8_t>(kBufferRows * kRowBytes, 0);
  bool anyLayer = false;
};

// FIRST-LAST within 1..`high`, or the refusal naming `what`.
void ReadRange(const std::string& range, int high, const char* what, int& first, int& last) {
  if (std::sscanf(range.c_str(), "%d-%d", &first, &last) != 2 || first < 1 || last < first ||
      last > high) {
    throw std::runtime_error(std::string("bad ") + what + " range '" + range + "'");
  }
}

// The options read into a Preview; nothing when they are not a preview's (then the usage).
std::optional<Preview> ReadArguments(int argc, char** argv) {
  Preview preview;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--blink-hidden") {
      preview.options.blinkVisible = false;
      continue;
    }
    if (arg == "--eight-dots") {
      preview.options.nineDots = false;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    if (arg == "-o" || arg == "--output") {
      preview.output = value;
    } else if (arg == "--font") {
      preview.fontPath = value;
    } else if (arg == "--scale") {
      preview.scale = std::atoi(value);
      if (preview.scale < 1 || preview.scale > 4) throw std::runtime_error("scale must be 1 to 4");
    } else if (arg == "--fit") {
      preview.fit = std::atoi(value);
      if (preview.fit < 1 || preview.fit > 4096) {
        throw std::runtime_error("fit must be 1 to 4096 pixels");
      }
    } else if (arg == "--columns") {
      ReadRange(value, 80, "column", preview.firstColumn, preview.lastColumn);
    } else if (arg == "--rows") {
      ReadRange(value, kBufferRows, "row", preview.first, preview.last);
    } else if (arg == "--recolour") {
      Recolour(preview.text, value);
    } else if (PutLayer(arg, value, preview.text)) {
      preview.anyLayer = true;
    } else {
      return std::nullopt;
    }
  }
  if (preview.output.empty() || !preview.anyLayer) return std::nullopt;
  return preview;
}

void WritePreview(const Preview& preview) {
  const host::picture::VgaTextRenderer renderer(LoadFont(preview.fontPath));
  const auto rows = std::span<const uint8_t>(preview.text).subspan(Offset(preview.first, 1));
  const host::picture::Image page = host::picture::DrawTextPage(
      rows, preview.last - preview.first + 1, renderer, preview.options);
  const int cell = page.width / 80;
  const host::picture::Image part =
      host::picture::Crop(page, (preview.firstColumn - 1) * cell, 0,
                          (preview.lastColumn - preview.firstColumn + 1) * cell, page.height);
  // 80 x 25 cells fill the 4:3 screen: a pixel is 3/4 x width / 400 as tall as it is wide.
  const double pixelAspect = 0.75 * page.width / (25.0 * 16);
  host::picture::WritePng(preview.output,
                          preview.fit ? host::picture::FitSquare(part, preview.fit, pixelAspect)
                                      : host::picture::Scale(part, preview.scale),
                          host::picture::PngPacking::Small);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::optional<Preview> preview = ReadArguments(argc, argv);
    if (!preview) return Usage();
    WritePreview(*preview);
  } catch (const std::exception& e) {
    std::cerr << "quorvelin_preview: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
