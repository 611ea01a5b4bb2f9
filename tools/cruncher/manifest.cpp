/*
 * Reads the list of screens from a text file, one entry of whitespace-separated fields per line,
 * and returns the entries in file order. The first malformed, out-of-range or repeated entry ends
 * the reading with an exception that names the path and line.
 */
#include "tools/cruncher/manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tools {

std::vector<ScreenEntry> ReadManifest(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  std::vector<ScreenEntry> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Cutting the comment first lets blank lines and comment-only lines both fail to yield a name
    // and be skipped. They still count towards the line number.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    ScreenEntry e;
    if (!(fields >> e.name)) continue;
    const std::string where = path.string() + ":" + std::to_string(number) + ": ";
    if (!(fields >> e.length >> e.source >> e.region.column >> e.region.row >> e.region.width >>
          e.region.height >> e.trailingAdvances >> e.atRow >> e.atColumn)) {
      throw std::runtime_error(where +
                               "expected name, length, source, column, row, width, "
                               "height, trailing advances, row and column to decode at");
    }
    std::string extra;
    if (fields >> extra) throw std::runtime_error(where + "unexpected '" + extra + "'");
    const Region& r = e.region;
    // The last column is column + width - 1: column 41 with width 40 ends at 80 and passes, while
    // width 41 does not.
    if (r.column < 1 || r.width < 1 || r.column + r.width - 1 > CellGrid::kColumns || r.row < 1 ||
        r.height < 1 || e.length == 0 || e.length > 0xFFFF || e.trailingAdvances < 0 ||
        e.atRow < 1 || e.atColumn < 1 || e.atColumn > CellGrid::kColumns) {
      throw std::runtime_error(where + "value out of range");
    }
    for (const auto& other : entries) {
      if (other.name == e.name) throw std::runtime_error(where + "second entry for " + e.name);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tools
