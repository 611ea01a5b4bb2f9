#pragma once
// Quorvelin as a BBS door: one caller, reached on standard I/O (the usual Linux set-up, where the
// board connects the door's standard input and output to the caller) or on the telnet socket the
// board lets the door inherit (DOOR32.SYS comm type 2, the handle on line 2). The terminal front
// end draws for an ANSI-BBS terminal (raw CP437, 16 colours, 80x25), or, asked for UTF-8, as it
// draws in a terminal of its own (a caller on SSH), in the size of the caller's pseudo-terminal;
// the session ends when the caller leaves, when their time is up, or when they are idle too long.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/door/caller_link.h"
#include "host/door/drop_file.h"
#include "host/door/session_limits.h"
#include "host/terminal/colours.h"
#include "host/terminal/glyphs.h"
#include "host/terminal/terminal_host.h"
#include "pc/machine.h"

namespace host::door {

struct DoorConnection {
  int in = 0;
  int out = 1;
  bool telnet = false;
};

struct ConnectionResult {
  std::optional<DoorConnection> connection;
  std::string error;  // "<drop file>:2: ..." when the socket handle is unusable
};

// Standard I/O, unless the drop file is a DOOR32.SYS with comm type 2 (and `forceStdio` is off):
// then the socket from line 2, which must be an open stream socket.
ConnectionResult OpenConnection(const std::string& dropFileName, const DropFile& drop,
                                bool forceStdio);

// The directory applications are saved in must exist, be a directory and be writable; the
// error text names it otherwise.
std::optional<std::string> CheckSaveDirectory(const std::filesystem::path& directory);

struct DoorOptions {
  DoorConnection connection;
  SessionLimits limits;
  ThrottleOptions throttle;
  std::chrono::steady_clock::duration grace = std::chrono::seconds(5);
  // Cp437: the ANSI-BBS screen. Utf8: the terminal front end's drawing, in `colours` (unset: from
  // TERM and COLORTERM), without cursor shapes, in the caller's pseudo-terminal's size.
  terminal::Charset charset = terminal::Charset::Cp437;
  std::optional<terminal::ColourMode> colours;
};

// The session's limits: the drop file's minutes left, cut to `timeLimitMinutes` when given; idle
// after `idleMinutes` (0: never). See LimitsFromMinutes. The line's speed is the drop file's
// (none when it says 0).
DoorOptions MakeDoorOptions(const DropFile& drop, const DoorConnection& connection,
                            std::optional<double> timeLimitMinutes, double idleMinutes);

// What the caller reads when the door ends the session: time up, or idle (naming the limit, in
// whole minutes when it is some, else in whole seconds); empty for the other reasons.
std::string EndMessage(EndReason reason, const SessionLimits& limits);

// What the caller reads when the program itself ended with `exitCode` (the file could not be
// written: a DOS error number, however large, or the disk-space halt); empty for an orderly end
// and for a signal that ended the session (128 + n).
std::string NotSavedMessage(int exitCode);

struct DoorResult {
  int exitCode = 0;
  EndReason reason = EndReason::ProgramEnded;
};

// The terminal front end's settings for the ANSI-BBS screen (raw CP437, 16 colours, 80x25, no
// erasing, inserting or scroll regions), before the caller's terminal is named.
terminal::TerminalOptions AnsiBbsTerminal();

// Runs `program` for the caller until it ends or the session is ended from outside. Exit code:
// the program's own when it ended by itself; 0 when the time limit or the idle limit ended the
// session (the caller has been told); 129 when the caller's carrier was lost, as for a hang-up.
DoorResult RunDoor(const DoorOptions& options, const std::function<int(pc::Machine&)>& program,
                   pc::MachineOptions machineOptions);

}  // namespace host::door
