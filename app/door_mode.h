#pragma once
// Door mode: the program run by a BBS as an external "door" for one caller, who applies from
// their own terminal while the file is saved straight into the sysop's directory. Several
// callers on different nodes may be applying at the same moment into the same directory (the
// application file's names for that are in application_file.h).

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

struct DoorSettings {
  // The caller's alias as the BBS knows it, offered as the Handle answer. It comes from the drop
  // file, outside input: it must have been through SanitiseAlias.
  std::string Alias;
  // The caller's node number. It names this node's temporary file, so that two callers saving at
  // the same moment never write into one file.
  unsigned Node = 1;
};

// The Handle field's length on every form.
inline constexpr size_t kHandleLength = 43;

// Text from a drop file made safe for the screen and the file: UTF-8 (as Linux boards may write
// it) converted to CP437 where it maps; every byte that is not a printable CP437 character
// (control codes 00h-1Fh, 7Fh, and FFh, a blank that telnet would take as a command) dropped;
// blanks at either end trimmed; cut to `maxLength` characters.
std::string SanitiseAlias(std::string_view raw, size_t maxLength = kHandleLength);

}  // namespace app
