/*
 * Turns a drop file into a DropFile, or into an error text that names the file and, where one
 * applies, the line. ReadDropFile loads a bounded amount of a regular file and hands it to
 * ParseDropFile, which splits it into lines and picks the form by file name, then by first line.
 * ParseDoor32 and ParseDoorSys both pull their fields through a Reader, which remembers the first
 * complaint. They read the numbers first, check for a complaint once, and only then use the
 * values. The lines are views into the text, which must stay alive until parsing is done.
 */
#include "host/door/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace host::door {

namespace {

constexpr size_t kDoor32Lines = 11;
// The last line used below is 36, yet a file with fewer than 52 lines is refused as cut off. Extra
// lines are accepted.
constexpr size_t kDoorSysLines = 52;
constexpr char kEndOfFile = 0x1A;  // DOS text files may end in Ctrl-Z
constexpr size_t kShownValue = 40;

// Only ASCII letters change, whatever the locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A value from the file as an error message may show it: printable ASCII only, cut short.
std::string Shown(std::string_view value) {
  // Control bytes become '?', so an escape sequence in the file cannot act on the terminal that
  // shows the error.
  std::string out = "\"";
  for (size_t i = 0; i < value.size() && i < kShownValue; ++i) {
    const char c = value[i];
    // Bytes from 0x80 up become '?' whether char is signed (then they are below 0x20) or not.
    out += c >= 0x20 && c < 0x7F ? c : '?';
  }
  if (value.size() > kShownValue) out += "...";
  return out + "\"";
}

// The file's lines: LF or CR LF ends, nothing from a Ctrl-Z on, no empty line after the last end.
std::vector<std::string_view> SplitLines(std::string_view text) {
  if (const size_t eof = text.find(kEndOfFile); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Empty lines in the middle are kept, because fields are found by line number: "a\r\n\r\nb"
    // gives "a", "" and "b".
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Gives numbered access to the lines, counting from 1 as the error texts do. Text and Number index
// without a bounds check, so HasLines must have returned true first and the line must not exceed
// the needed count.
class Reader {
 public:
  Reader(std::string_view name, std::vector<std::string_view> lines, const char* form,
         size_t needed)
      : name_(name), lines_(std::move(lines)), form_(form), needed_(needed) {}

  // The first complaint, if any.
  const std::string& Error() const { return error_; }

  bool HasLines() {
    if (lines_.size() >= needed_) return true;
    Fail(lines_.size() + 1, std::string("the file ends here, but a ") + form_ + " has " +
                                std::to_string(needed_) + " lines");
    return false;
  }

  std::string Text(size_t line) const { return std::string(Trim(lines_[line - 1])); }

  // A whole number in [least, most] on `line`, or nullopt after a complaint.
  std::optional<int64_t> Number(size_t line, const char* what, int64_t least,
                                int64_t most = std::numeric_limits<int64_t>::max()) {
    const std::string_view raw = Trim(lines_[line - 1]);
    std::string_view digits = raw;
    // A leading minus is accepted but a plus is not; a lone "-" leaves no digits and is refused
    // below.
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      Fail(line, std::string(what) + " " + Shown(raw) + " is not a whole number");
      return std::nullopt;
    }
    const std::string range =
        most == std::numeric_limits<int64_t>::max()
            ? " must be " + std::to_string(least) + " or more"
            : " must be " + std::to_string(least) + " to " + std::to_string(most);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // 18 digits always fit; more is a number no board means (twenty-digit minutes left).
    if (digits.size() > 18) {
      // A positive number with no upper bound gets no range text, since "must be 0 or more" would
      // not explain why it is too large.
      const bool bounded = most != std::numeric_limits<int64_t>::max();
      Fail(line, std::string(what) + " " + Shown(raw) +
                     (negative ? " is too small" : " is too large") +
                     (bounded || negative ? " (it" + range + ")" : ""));
      return std::nullopt;
    }
    // At most 18 digits are left, so the value stays below 10^18 and neither the loop nor the
    // negation can overflow an int64_t.
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    if (negative) value = -value;
    if (value < least || value > most) {
      Fail(line, std::string(what) + " " + Shown(raw) + range);
      return std::nullopt;
    }
    return value;
  }

  // Later complaints are dropped, so the order of the calls decides which bad line the user hears
  // about.
  void Fail(size_t line, const std::string& what) {
    if (error_.empty()) error_ = name_ + ":" + std::to_string(line) + ": " + what;
  }

 private:
  std::string name_;
  std::vector<std::string_view> lines_;
  const char* form_;
  size_t needed_;
  std::string error_;
};

DropFileResult ParseDoor32(std::string_view name, std::vector<std::string_view> lines) {
  Reader r(name, std::move(lines), "DOOR32.SYS", kDoor32Lines);
  if (!r.HasLines()) return {std::nullopt, r.Error()};
  DropFile d;
  d.format = DropFileFormat::Door32Sys;
  const auto comm = r.Number(1, "comm type", 0, 2);
  // A DOOR.SYS saved under the other name starts with something like "COM1:"; the usual complaint
  // then gets a hint about the mix-up.
  if (!comm && r.Text(1).size() >= 3 && Lower(r.Text(1).substr(0, 3)) == "com") {
    return {std::nullopt, r.Error() +
                              " (0 local, 1 serial, 2 telnet; a COM port is the first line of a "
                              "DOOR.SYS)"};
  }
  // The upper bound lets the handle be cast to int below without loss.
  const auto handle = r.Number(2, "comm handle", 0, INT_MAX);
  const auto baud = r.Number(3, "baud rate", 0);
  // With the lowest int64_t as the bound, negative values are accepted too.
  const auto record = r.Number(5, "user record", std::numeric_limits<int64_t>::min());
  const auto security = r.Number(8, "security level", std::numeric_limits<int64_t>::min());
  const auto minutes = r.Number(9, "minutes left", 0);
  const auto emulation = r.Number(10, "emulation", 0, 4);
  const auto node = r.Number(11, "node", 0);
  // Number returns nullopt only after recording a complaint, so past this check each optional
  // holds a value.
  if (!r.Error().empty()) return {std::nullopt, r.Error()};
  d.commType = static_cast<CommType>(*comm);
  d.commHandle = static_cast<int>(*handle);
  d.baud = *baud;
  d.bbsId = r.Text(4);
  d.userRecord = *record;
  d.realName = r.Text(6);
  d.alias = r.Text(7);
  d.securityLevel = *security;
  d.minutesLeft = *minutes;
  d.emulation = static_cast<int>(*emulation);
  d.node = *node;
  return {d, {}};
}

// "COM0:" .. "COMn:" (the colon may be missing): the port number, or -1.
int ComPort(std::string_view s) {
  s = Trim(s);
  // Four characters are the least that can hold a port, so "COM" alone fails, and there is a last
  // character to look at below.
  if (s.size() < 4 || Lower(s.substr(0, 3)) != "com") return -1;
  s.remove_prefix(3);
  if (s.back() == ':') s.remove_suffix(1);
  // "COM:" is empty by now. At most three digits pass, so the port is 999 or less; "COM12:" gives
  // 12.
  if (s.empty() || s.size() > 3) return -1;
  int port = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port;
}

DropFileResult ParseDoorSys(std::string_view name, std::vector<std::string_view> lines) {
  Reader r(name, std::move(lines), "DOOR.SYS", kDoorSysLines);
  if (!r.HasLines()) return {std::nullopt, r.Error()};
  DropFile d;
  d.format = DropFileFormat::DoorSys;
  const int port = ComPort(r.Text(1));
  // ComPort knows nothing of the Reader, so its failure is recorded here and competes with the
  // others as the first complaint.
  if (port < 0) r.Fail(1, "COM port " + Shown(r.Text(1)) + " is not COM0: to COMn:");
  const auto baud = r.Number(2, "baud rate", 0);
  const auto node = r.Number(4, "node", 0);
  const auto security = r.Number(15, "security level", std::numeric_limits<int64_t>::min());
  const auto minutes = r.Number(19, "minutes left", 0);
  std::optional<int64_t> record = 0;
  if (!r.Text(26).empty()) {
    record = r.Number(26, "user record", std::numeric_limits<int64_t>::min());
  }
  if (!r.Error().empty()) return {std::nullopt, r.Error()};
  d.commType = port == 0 ? CommType::Local : CommType::Serial;
  // This form carries no descriptor, so the handle is set to a number that is never an open one.
  d.commHandle = -1;
  d.baud = *baud;
  d.node = *node;
  d.realName = r.Text(10);
  d.securityLevel = *security;
  d.minutesLeft = *minutes;
  const std::string graphics = Lower(r.Text(20));
  // "GR" in any case gives 1 and "RIP" gives 3; other text, a blank line included, gives 0.
  d.emulation = graphics == "gr" ? 1 : graphics == "rip" ? 3 : 0;
  d.userRecord = *record;
  d.alias = r.Text(36);
  return {d, {}};
}

bool OnlyDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

DropFileResult ParseDropFile(std::string_view name, std::string_view text) {
  const std::string who(name);
  if (text.size() > kMaxDropFileBytes) {
    return {std::nullopt, who + ": more than " + std::to_string(kMaxDropFileBytes) +
                              " bytes, too large for a drop file"};
  }
  std::vector<std::string_view> lines = SplitLines(text);
  // This catches a file of no bytes and one that starts with Ctrl-Z. A lone line end still yields
  // one empty line and fails further down.
  if (lines.empty()) return {std::nullopt, who + ": the drop file is empty"};

  // The name outranks the contents: a file called door.sys is read as that form even if its first
  // line is "2". Case and directory do not matter.
  const std::string base = Lower(std::filesystem::path(who).filename().string());
  if (base == "door32.sys") return ParseDoor32(who, std::move(lines));
  if (base == "door.sys") return ParseDoorSys(who, std::move(lines));
  const std::string_view first = Trim(lines[0]);
  if (ComPort(first) >= 0) return ParseDoorSys(who, std::move(lines));
  // Any single digit selects this form, so a first line of "7" in a full-length file gets the comm
  // type's range complaint, which says more than the general one below.
  if (OnlyDigits(first) && first.size() == 1) return ParseDoor32(who, std::move(lines));
  return {std::nullopt, who + ":1: " + Shown(first) +
                            " starts neither a DOOR32.SYS (a comm type 0, 1 or 2) nor a DOOR.SYS "
                            "(a COM port, COM0: for a local caller)"};
}

DropFileResult ReadDropFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  // Non-blocking: a FIFO (or a device) of the name must not hold the door in open() or read()
  // before the caller has seen anything; only a regular file is read.
  const auto refuse = [&name](const struct stat& st) -> DropFileResult {
    if (S_ISDIR(st.st_mode)) return {std::nullopt, name + ": is a directory, not a drop file"};
    return {std::nullopt, name +
                              ": is not a regular file (a FIFO, a socket or a device), not a "
                              "drop file: the board writes the drop file before it starts "
                              "the door"};
  };
  struct stat st {};
  // A socket cannot even be opened: what the name is decides the message.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(st);
  // If stat failed, control still comes here, and open supplies the errno for the message.
  // O_NOCTTY keeps a terminal of that name from becoming the controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return {std::nullopt, name + ": cannot read the drop file: " + std::strerror(errno)};
  }
  // The name may point elsewhere by now; fstat describes what was really opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Changed since the look above.
    close(fd);
    return refuse(st);
  }
  // The one byte over the limit tells a file of exactly the limit from a larger one, which
  // ParseDropFile refuses without the rest being read.
  std::string text(kMaxDropFileBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so it is saved for the message first.
      const int err = errno;
      close(fd);
      return {std::nullopt, name + ": cannot read the drop file: " + std::strerror(err)};
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // Cuts off the unused zero bytes, which would otherwise count as text after the last line.
  text.resize(got);
  return ParseDropFile(name, text);
}

}  // namespace host::door
