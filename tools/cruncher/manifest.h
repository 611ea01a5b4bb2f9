#pragma once
// The list of screen resources: which source file, which rectangle of it, how many bytes the
// crunched form must have and where the program decodes it.
//
// One resource per line, '#' starts a comment:
//   name  length  source  column row width height  trailing-advances  at-row at-column
// The rectangle is 1-based in the source's own cells; `at` is the decoder's destination cell.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/cruncher/cell_grid.h"

namespace tools {

struct ScreenEntry {
  std::string name;          // the C++ name of the resource
  size_t length = 0;         // exact crunched length in bytes
  std::string source;        // art file, relative to the manifest's folder
  Region region;             // what of the source is crunched
  int trailingAdvances = 0;  // line advances after the last row
  int atRow = 1, atColumn = 1;
};

// Throws std::runtime_error naming the line at fault.
std::vector<ScreenEntry> ReadManifest(const std::filesystem::path& path);

}  // namespace tools
