/*
 * Runs one program for one caller and tells them how the session ended. OpenConnection picks the
 * descriptors, MakeDoorOptions joins them to the limits and the line speed, and RunDoor takes the
 * result. RunDoor puts a CallerLink between the caller and the terminal front end, so the program
 * draws on the link's socket pair and not on the caller's own descriptor. Closing text goes
 * through the same link, but only after Finish has stopped the relay thread. The message functions
 * return an empty string when the caller is to be told nothing.
 */
#include "host/door/door.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/terminal/terminal_host.h"
#include "host/terminal/tty.h"

namespace host::door {

namespace {

// SIGHUP is 1, so this is 129; it replaces whatever the program returned once the carrier is lost.
constexpr int kHangUpExitCode = 128 + SIGHUP;

// "5 minutes", "1 minute", "30 seconds".
std::string Span(SessionTime d) {
  // The cast drops fractions. 300 s gives "5 minutes", while 90 s is no whole number of minutes
  // and stays "90 seconds".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (seconds >= 60 && seconds % 60 == 0) {
    const auto minutes = seconds / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// SIGPIPE ignored while the door runs: a caller gone from a pipe shows as EPIPE.
class IgnoreSigpipe {
 public:
  // The disposition belongs to the whole process, so the old one is kept and put back by the
  // destructor. Sends on sockets suppress the signal themselves; a plain write to a pipe has no
  // such flag and needs this.
  IgnoreSigpipe() {
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction previous_ {};
};

// The reset, clear and home that start every message on an ANSI-BBS screen.
constexpr const char* kMessageStart = "\x1b[0m\x1b[2J\x1b[H\x1b[0;1;37m";
constexpr const char* kMessageEnd = "\x1b[0m\r\n";

}  // namespace

ConnectionResult OpenConnection(const std::string& dropFileName, const DropFile& drop,
                                bool forceStdio) {
  // A serial comm type in a DOOR32.SYS also ends up here, on descriptors 0 and 1 without the
  // telnet codec.
  if (forceStdio || drop.format != DropFileFormat::Door32Sys || drop.commType != CommType::Telnet) {
    return {DoorConnection{0, 1, false}, {}};
  }
  const int fd = drop.commHandle;
  const std::string where = dropFileName + ":2: comm handle " + std::to_string(fd);
  // F_GETFD changes nothing and fails on a number that is not open, so a handle that was not
  // inherited gets its own message instead of "not a socket".
  if (fcntl(fd, F_GETFD) == -1) {
    return {std::nullopt, where +
                              " is not an open file descriptor: the board must let the door "
                              "inherit the caller's socket (or run it with --stdio)"};
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
    return {std::nullopt, where + " is not a socket (comm type 2 is telnet on a socket)"};
  }
  // A datagram socket passes the test above, but the relay needs a byte stream in which a read of
  // zero bytes means the end.
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return {std::nullopt, where + " is not a stream socket"};
  }
  return {DoorConnection{fd, fd, true}, {}};
}

std::optional<std::string> CheckSaveDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  const std::string name = directory.string();
  // The error_code overloads do not throw; a lookup that fails reads as false and is reported as a
  // missing directory.
  if (!std::filesystem::exists(directory, ec)) {
    return "save directory " + name + " does not exist";
  }
  if (!std::filesystem::is_directory(directory, ec)) {
    return "save directory " + name + " is not a directory";
  }
  // Creating a file in a directory takes search permission as well as write permission.
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return "save directory " + name + " is not writable: " + std::strerror(errno);
  }
  return std::nullopt;
}

// A baud rate of 38400 becomes 3840 bytes a second; 0 leaves the throttle's default speed in
// place.
DoorOptions MakeDoorOptions(const DropFile& drop, const DoorConnection& connection,
                            std::optional<double> timeLimitMinutes, double idleMinutes) {
  DoorOptions options;
  options.connection = connection;
  options.limits = LimitsFromMinutes(drop.minutesLeft, timeLimitMinutes, idleMinutes);
  // 8 data bits with a start and a stop bit: ten bits a byte.
  if (drop.baud > 0) options.throttle.bytesPerSecond = static_cast<uint64_t>(drop.baud) / 10;
  return options;
}

std::string NotSavedMessage(int exitCode) {
  if (exitCode <= 0) return {};
  // A code above 128 is silent only if the rest is a terminating signal, as with 129 for SIGHUP;
  // other large error numbers are still reported.
  if (exitCode > 128 && terminal::SignalWatch::IsTerminating(exitCode - 128)) return {};
  return "\r\n" + std::string(kMessageStart) + "The application could not be saved (error " +
         std::to_string(exitCode) + "). Please tell the sysop." + kMessageEnd;
}

std::string EndMessage(EndReason reason, const SessionLimits& limits) {
  switch (reason) {
    case EndReason::TimeUp:
      return std::string(kMessageStart) + "Your time on the board is up: the door has closed." +
             kMessageEnd;
    case EndReason::Idle:
      return std::string(kMessageStart) + "No key for " +
             Span(limits.idle.value_or(SessionTime{})) + ": the door has closed." + kMessageEnd;
    case EndReason::ProgramEnded:
    case EndReason::CarrierLost:
      break;
  }
  return {};
}

terminal::TerminalOptions AnsiBbsTerminal() {
  terminal::TerminalOptions terminal;
  terminal.ansiBbs = true;
  terminal.charset = terminal::Charset::Cp437;
  terminal.colours = terminal::ColourMode::Bbs16;
  terminal.eraseCharacters = false;
  terminal.insertDelete = false;
  terminal.scrollRegion = false;
  return terminal;
}

DoorResult RunDoor(const DoorOptions& options, const std::function<int(pc::Machine&)>& program,
                   pc::MachineOptions machineOptions) {
  // Destruction runs in reverse order: the link stops its thread first, then the terminal object
  // goes, and SIGPIPE gets its old action back last.
  IgnoreSigpipe sigpipe;
  // A caller on a pseudo-terminal: keys one at a time, unechoed, untranslated, Ctrl-C a key.
  terminal::Tty callerTty(options.connection.in, options.connection.out);
  // This comes before the link is made, because the relay thread starts reading keys in the link's
  // constructor.
  callerTty.EnterRaw();

  LinkOptions link;
  link.callerIn = options.connection.in;
  link.callerOut = options.connection.out;
  link.telnet = options.connection.telnet;
  link.limits = options.limits;
  link.throttle = options.throttle;
  link.grace = options.grace;
  CallerLink caller(link);

  terminal::TerminalOptions terminal;
  if (options.charset == terminal::Charset::Cp437) {
    terminal = AnsiBbsTerminal();
  } else {
    // A caller on a pseudo-terminal (SSH): its size, and its resizes, are the screen's.
    terminal.colours = options.colours;
    // The size is asked of the caller's own descriptor, since the socket the front end draws on
    // has no window size.
    terminal.sizeFd = options.connection.out;
    // The type the caller's client gave; a door started without one still gets a screen.
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') terminal.term = "xterm";
  }
  // From here on the settings hold for both kinds of screen and override what the branches chose.
  terminal.mouse = false;
  terminal.charset = options.charset;
  terminal.inputFd = terminal.outputFd = caller.ProgramFd();
  terminal.queryKeyboard = false;
  terminal.printFinalScreen = false;
  terminal.cursorShape = false;
  // The reference stays valid because the link outlives the RunInTerminal call below.
  terminal.frameRoom = [&caller] { return caller.FrameRoom(); };

  DoorResult result;
  result.exitCode = terminal::RunInTerminal(terminal, program, std::move(machineOptions));
  // SendToCaller refuses to write until this has been called. It also joins the relay thread, so a
  // closing message cannot mix with the program's last output.
  result.reason = caller.Finish();
  switch (result.reason) {
    case EndReason::ProgramEnded:
      // A run-time error (the file could not be written): the caller should know it is not saved.
      if (const std::string message = NotSavedMessage(result.exitCode); !message.empty()) {
        caller.SendToCaller(message);
      }
      break;
    case EndReason::CarrierLost:
      result.exitCode = kHangUpExitCode;
      break;
    case EndReason::TimeUp:
    case EndReason::Idle:
      // The result is not looked at: a caller who reads nothing delays the end by no more than the
      // grace time, and the exit code is 0 either way.
      caller.SendToCaller(EndMessage(result.reason, options.limits));
      result.exitCode = 0;
      break;
  }
  return result;
}

}  // namespace host::door
