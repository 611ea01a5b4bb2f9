#pragma once
// Whether the terminal named by TERM can show the screen at all: it must place the cursor
// anywhere (cursor addressing). TERM unset, "dumb" and terminals whose terminfo entry has no
// cursor addressing cannot; a name without a terminfo entry is taken to be a modern terminal, as
// the front end only sends what xterm and its kin understand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::terminal {

// The compiled terminfo directories in the order ncurses searches them: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS, then the system's own.
std::vector<std::string> TerminfoDirectories();

// Whether the entry for `term` in the first of `directories` that has one offers cursor
// addressing (cup); nullopt when no directory has a readable entry.
std::optional<bool> TerminfoHasCursorAddressing(std::string_view term,
                                                const std::vector<std::string>& directories);

// Why the terminal `term` cannot be used, as a sentence for the user; nullopt when it can.
std::optional<std::string> UnusableTerminal(std::string_view term,
                                            const std::vector<std::string>& directories);

}  // namespace host::terminal
