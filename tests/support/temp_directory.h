#pragma once
// Scratch directories and whole-file reads and writes for tests.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

// A fresh empty directory under the system's temporary directory, named
// quorvelin-<label>-XXXXXX, removed with everything in it when the object goes (also when a test
// has left it read-only). Throws std::runtime_error, with the reason, when it cannot be made.
class TempDirectory {
 public:
  explicit TempDirectory(std::string_view label = "test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const fs::path& Path() const { return path_; }
  operator const fs::path&() const { return path_; }  // NOLINT: passed where a path is wanted
  fs::path operator/(const fs::path& name) const { return path_ / name; }

  // The names in it, as Listing gives them.
  std::vector<std::string> Files() const;
  // A file in it as bytes; nullopt when there is no such file.
  std::optional<std::string> File(const std::string& name) const;
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  fs::path path_;
};

// The names in `directory`, sorted; a directory's name ends in '/'. Empty when `directory` cannot
// be read.
std::vector<std::string> Listing(const fs::path& directory);
// The file's bytes; nullopt when it cannot be opened.
std::optional<std::string> ReadFile(const fs::path& path);
// Replaces the file with `bytes`; throws std::runtime_error when it cannot.
void WriteFile(const fs::path& path, std::string_view bytes);

}  // namespace test_support
