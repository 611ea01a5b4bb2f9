// The settings: an arbitrary config file (read from where the program would find it), arbitrary
// environment variables and flags. Whatever comes in, ResolveSettings either names what is wrong,
// in a text fit for the terminal (no byte of a source may reach it as a control code: a
// quorvelin.toml in the current directory is read without being asked for), or hands back
// settings that keep every rule; the same sources give the same answer twice.
//
// Input: byte 0 picks where the file lies (bits 0-1: --config, ./quorvelin.toml,
// $XDG_CONFIG_HOME/quorvelin/config.toml, none) and whether --sound or --no-sound is given (bits
// 2-3); the rest is split at NUL bytes into the file's text, then the three environment
// variables, then the three flags. A piece that starts with FFh, or is missing, is not given.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.h"
#include "tests/support/temp_directory.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// One directory for the whole run, removed at exit.
const fs::path& Directory() {
  static const test_support::TempDirectory directory("config-fuzz");
  return directory.Path();
}

void WriteFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<std::optional<std::string>> pieces;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (pieces.size() < 7) {
    const size_t nul = rest.find('\0');
    const std::string_view piece = rest.substr(0, nul);
    if (!piece.empty() && static_cast<uint8_t>(piece[0]) == 0xFF) {
      pieces.emplace_back(std::nullopt);
    } else {
      pieces.emplace_back(std::string(piece));
    }
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  pieces.resize(7);

  const fs::path& dir = Directory();
  std::error_code ec;
  fs::remove_all(dir / "cwd", ec);
  fs::remove_all(dir / "xdg", ec);
  fs::remove(dir / "given.toml", ec);
  fs::create_directories(dir / "cwd");

  app::LaunchOptions options;
  const int where = mode & 3;
  if (pieces[0]) {
    if (where == 0) {
      WriteFile(dir / "given.toml", *pieces[0]);
      options.configFile = (dir / "given.toml").string();
    } else if (where == 1) {
      WriteFile(dir / "cwd" / "quorvelin.toml", *pieces[0]);
    } else if (where == 2) {
      WriteFile(dir / "xdg" / "quorvelin" / "config.toml", *pieces[0]);
    }
  } else if (where == 0) {
    options.configFile = (dir / "missing.toml").string();  // --config naming no file
  }
  options.sound = mode & 4;
  options.noSound = (mode & 8) && !options.sound;
  options.boardName = pieces[4];
  options.boardNumber = pieces[5];
  options.guestPassword = pieces[6];

  app::SettingsSources sources;
  sources.currentDirectory = (dir / "cwd").string();
  const std::string xdg = (dir / "xdg").string();
  sources.getEnv = [&](const char* name) -> std::optional<std::string> {
    const std::string_view n = name;
    if (n == "XDG_CONFIG_HOME") return xdg;
    if (n == "HOME") return std::nullopt;
    if (n == "QUORVELIN_BOARD_NAME") return pieces[1];
    if (n == "QUORVELIN_BOARD_NUMBER") return pieces[2];
    if (n == "QUORVELIN_GUEST_PASSWORD") return pieces[3];
    return std::nullopt;
  };

  app::Settings settings, again;
  const auto error = app::ResolveSettings(options, settings, sources);
  const auto secondError = app::ResolveSettings(options, again, sources);
  Check(error == secondError);
  if (error) {
    Check(!error->empty());
    for (char c : *error) Check(static_cast<uint8_t>(c) >= 0x20 && c != 0x7F);
    return 0;
  }
  Check(settings.BoardName == again.BoardName &&
        settings.BoardDialNumber == again.BoardDialNumber &&
        settings.GuestPassword == again.GuestPassword);
  Check(!app::CheckBoardName(settings.BoardName));
  Check(!app::CheckBoardDialNumber(settings.BoardDialNumber));
  Check(!app::CheckGuestPassword(settings.GuestPassword));
  // A flag always wins.
  if (options.boardName) Check(settings.BoardName == *options.boardName);
  if (options.boardNumber) Check(settings.BoardDialNumber == *options.boardNumber);
  if (options.guestPassword) Check(settings.GuestPassword == *options.guestPassword);
  if (options.sound) Check(settings.SoundAnswer == 'Y');
  if (options.noSound) Check(settings.SoundAnswer == 'N');
  if (!options.sound && !options.noSound) Check(!settings.SoundAnswer);
  return 0;
}
