// The BBS door (--door DROPFILE): the program for one caller of a board.

#include "app/door_mode.h"
#include "host/door/door.h"
#include "host/front_ends.h"
#include "host/option_rules.h"

namespace host {

// The options write straight into `door` while the command line is parsed, so it must outlive the
// parse.
void AddDoorOptions(CLI::App& cli, DoorCommandLine& door) {
  auto* group = cli.add_option_group("Door", "a BBS door, one caller, the file saved on the board");
  group
      ->add_option("--door", door.dropFile,
                   "Run as a door for the caller of this drop file (DOOR32.SYS or DOOR.SYS)")
      ->type_name("DROPFILE");
  group
      ->add_option("--idle-minutes", door.idleMinutes,
                   "Door: end the session after this long without a key (default 5; 0: never)")
      ->type_name("MINUTES")
      ->check(Minutes());
  // The callback runs only when the option is given; otherwise timeLimitMinutes keeps the value it
  // had.
  group
      ->add_option_function<double>(
          "--time-limit", [&door](double v) { door.timeLimitMinutes = v; },
          "Door: at most this many minutes, even when the drop file allows more")
      ->type_name("MINUTES")
      ->check(Minutes());
  group->add_flag("--stdio", door.stdio,
                  "Door: the caller is on standard I/O whatever the drop file's comm type");
}

std::optional<std::string> CheckDoorOptions(const CLI::App& cli, CommandLine& line) {
  if (line.launch.sound) return "--sound cannot go with --door: a door has no sound";
  // Set before the colours check, so that --colours without --charset is refused too. The count
  // tells an explicit choice from a default, which the value alone could not.
  if (!cli.count("--charset")) line.charset = terminal::Charset::Cp437;  // the ANSI-BBS screen
  if (cli.count("--colours") && line.charset != terminal::Charset::Utf8) {
    return "--colours with --door needs --charset utf8: the ANSI-BBS screen has 16 colours";
  }
  return std::nullopt;
}

// `machine` is a copy because the door changes it; `application` is the caller's own object, which
// still holds the report and unsaved bytes after the run.
int RunDoorFrontEnd(const CommandLine& line, Application& application, pc::MachineOptions machine) {
  const door::DropFileResult drop = door::ReadDropFile(line.door.dropFile);
  if (!drop.file) return Refuse(drop.error);
  // The connection depends on the parsed drop file, so a bad file is refused before anything is
  // opened. Both refusals come before `application` is changed.
  const door::ConnectionResult connection =
      door::OpenConnection(line.door.dropFile, *drop.file, line.door.stdio);
  if (!connection.connection) return Refuse(connection.error);
  // The drop file is outside input: its alias reaches the screen and the file only sanitised.
  app::DoorSettings settings;
  // The real name stands in when the board gave no alias; whichever is chosen goes through
  // SanitiseAlias.
  settings.Alias =
      app::SanitiseAlias(drop.file->alias.empty() ? drop.file->realName : drop.file->alias);
  settings.Node = static_cast<unsigned>(drop.file->node);
  application.settings.Door = settings;
  application.withAudio = false;
  machine.mouse = false;
  door::DoorOptions options = door::MakeDoorOptions(
      *drop.file, *connection.connection, line.door.timeLimitMinutes, line.door.idleMinutes);
  options.charset = line.charset;
  options.colours = line.colours;
  // std::ref makes the run use this `application` and not a copy, whose report and unsaved bytes
  // would be lost on return.
  return door::RunDoor(options, std::ref(application), machine).exitCode;
}

}  // namespace host
