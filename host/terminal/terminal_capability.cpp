#include "host/terminal/terminal_capability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace host::terminal {

namespace {

// Compiled terminfo: a header of six little-endian 16-bit numbers (magic, then the sizes of the
// names, booleans, numbers, string offsets and string table), the sections in that order, a pad
// byte before the numbers when names and booleans end on an odd offset. Numbers are 16-bit in the
// legacy format and 32-bit in the extended one.
constexpr int kLegacyMagic = 0432;
constexpr int kExtendedMagic = 01036;
constexpr int kCursorAddress = 10;  // "cup" among the string capabilities
constexpr size_t kMaxEntry = 64 * 1024;

int Short(const std::string& data, size_t at) {
  const int v = static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8;
  return v >= 0x8000 ? v - 0x10000 : v;
}

// The first kMaxEntry bytes of a regular file; nullopt when there is none to read at `path`.
// Sized by the file, so that only what the entry holds (a few KiB) is allocated and touched.
// Opened without blocking: a FIFO in an entry's place would otherwise wait for a writer.
std::optional<std::string> ReadRegularFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> data;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    data.emplace(static_cast<size_t>(std::min<off_t>(st.st_size, kMaxEntry)), '\0');
    size_t got = 0;
    while (got < data->size()) {
      const ssize_t n = read(fd, data->data() + got, data->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    data->resize(got);
  }
  close(fd);
  return data;
}

std::optional<std::string> ReadEntry(const std::string& directory, std::string_view term) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char first = term[0];
  const std::string name(term);
  // Entries live under their first letter, or (on some systems) its code in hexadecimal.
  const std::string candidates[2] = {
      directory + "/" + first + "/" + name,
      directory + "/" + kHex[(static_cast<uint8_t>(first) >> 4) & 15] +
          kHex[static_cast<uint8_t>(first) & 15] + "/" + name,
  };
  for (const std::string& path : candidates) {
    if (std::optional<std::string> data = ReadRegularFile(path)) return data;
  }
  return std::nullopt;
}

// Whether a compiled entry has cursor addressing; nullopt when it is not a terminfo entry.
std::optional<bool> EntryHasCursorAddressing(const std::string& data) {
  if (data.size() < 12) return std::nullopt;
  const int magic = Short(data, 0);
  if (magic != kLegacyMagic && magic != kExtendedMagic) return std::nullopt;
  const int names = Short(data, 2), booleans = Short(data, 4), numbers = Short(data, 6),
            strings = Short(data, 8);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return std::nullopt;
  size_t at = 12 + static_cast<size_t>(names) + static_cast<size_t>(booleans);
  at += at % 2;
  at += static_cast<size_t>(numbers) * (magic == kExtendedMagic ? 4 : 2);
  if (strings <= kCursorAddress) return false;
  const size_t offset = at + 2 * kCursorAddress;
  if (offset + 2 > data.size()) return std::nullopt;
  return Short(data, offset) >= 0;  // -1 absent, -2 cancelled
}

}  // namespace

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TERMINFO"); t && *t) dirs.emplace_back(t);
  if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) dirs.emplace_back(dir);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                        "/usr/lib/terminfo", "/usr/local/share/terminfo"}) {
    dirs.emplace_back(d);
  }
  return dirs;
}

std::optional<bool> TerminfoHasCursorAddressing(std::string_view term,
                                                const std::vector<std::string>& directories) {
  // A name with a path in it is not an entry name (and must not reach outside the directories).
  if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  for (const std::string& dir : directories) {
    const std::optional<std::string> entry = ReadEntry(dir, term);
    if (!entry) continue;
    if (const std::optional<bool> cup = EntryHasCursorAddressing(*entry)) return cup;
  }
  return std::nullopt;
}

std::optional<std::string> UnusableTerminal(std::string_view term,
                                            const std::vector<std::string>& directories) {
  const std::string_view window = ", or use --window for a window of its own";
  if (term.empty()) {
    return "TERM is not set, so the screen cannot be drawn; set it to your terminal's type (such "
           "as xterm-256color)" +
           std::string(window);
  }
  const std::optional<bool> cup = TerminfoHasCursorAddressing(term, directories);
  const bool knownDumb = term == "dumb" || term == "unknown";
  if (cup ? !*cup : knownDumb) {
    return "this terminal (TERM=" + std::string(term) +
           ") cannot place the cursor, so the screen cannot be drawn; use a terminal such as "
           "xterm" +
           std::string(window);
  }
  return std::nullopt;
}

}  // namespace host::terminal
