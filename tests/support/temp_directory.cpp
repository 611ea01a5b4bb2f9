/*
 * Makes and removes scratch directories, and moves whole files between disk and strings. The
 * class's methods join a name to the directory's path and hand it to the free functions, which
 * work on other paths as well. Reading and listing report failure through their results, while
 * making a directory and writing throw.
 */
#include "tests/support/temp_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TempDirectory::TempDirectory(std::string_view label) {
  std::string pattern =
      (fs::temp_directory_path() / ("quorvelin-" + std::string(label) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable buffer and holds the real
  // name afterwards.
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot make a temporary directory " + pattern + ": " +
                             std::strerror(errno));
  }
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ec;
  // Removing entries needs write permission on the directory holding them. The error_code
  // overloads keep a filesystem error from throwing out of the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempDirectory::Files() const { return Listing(path_); }

std::optional<std::string> TempDirectory::File(const std::string& name) const {
  return ReadFile(path_ / name);
}

void TempDirectory::Write(const std::string& name, std::string_view bytes) const {
  WriteFile(path_ / name, bytes);
}

std::vector<std::string> Listing(const fs::path& directory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    // A link that loops or leads nowhere is listed by its name alone.
    std::error_code kind;
    // is_directory follows links, so a link to a directory gets the slash too.
    names.push_back(entry.path().filename().string() + (entry.is_directory(kind) ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace test_support
