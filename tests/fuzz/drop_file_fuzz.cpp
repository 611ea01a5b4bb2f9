// The door's drop-file reader on any file under any of the names a board gives it.
//
// Input: byte 0 picks the file's name (DOOR32.SYS, door.sys in a directory, or a name that leaves
// the form to the first line); the rest is the file, up to a little past the reader's size limit.
//
// Besides the sanitizers, these must hold: the same file gives the same answer twice; there is a
// drop file or an error, never both; an error starts with the name and shows the file's bytes
// only as printable ASCII (it goes to the sysop's terminal before any caller is served); a drop
// file keeps every number in its documented range.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/door/drop_file.h"

namespace {

using host::door::CommType;
using host::door::DropFileFormat;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr std::string_view kNames[] = {"DOOR32.SYS", "/bbs/node7/door.sys", "callinfo.txt",
                                       "DOOR.SYS"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > host::door::kMaxDropFileBytes + 2) return 0;
  const std::string_view name = kNames[data[0] % std::size(kNames)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto result = host::door::ParseDropFile(name, text);
  const auto again = host::door::ParseDropFile(name, text);
  Check(result.error == again.error && result.file.has_value() == again.file.has_value());
  Check(result.file.has_value() != !result.error.empty());
  if (!result.file) {
    Check(result.error.rfind(std::string(name) + ":", 0) == 0);
    for (char c : result.error) Check(c >= 0x20 && c < 0x7F);
    return 0;
  }
  Check(text.size() <= host::door::kMaxDropFileBytes);
  const auto& d = *result.file;
  const auto& e = *again.file;
  Check(d.alias == e.alias && d.realName == e.realName && d.minutesLeft == e.minutesLeft);
  if (name.ends_with("DOOR32.SYS")) Check(d.format == DropFileFormat::Door32Sys);
  if (name.ends_with("door.sys") || name == "DOOR.SYS") Check(d.format == DropFileFormat::DoorSys);
  Check(d.minutesLeft >= 0 && d.baud >= 0 && d.node >= 0);
  Check(d.emulation >= 0 && d.emulation <= 4);
  if (d.format == DropFileFormat::Door32Sys) {
    const int comm = static_cast<int>(d.commType);
    Check(comm >= 0 && comm <= 2 && d.commHandle >= 0);
  } else {
    Check(d.commType != CommType::Telnet && d.commHandle == -1);
  }
  return 0;
}
