#pragma once
// What a run decides by where it runs: at the PC, as the program always ran, or for one caller of
// a board as a door (door_session.h). The screens ask the session, never the settings, so that a
// new kind of session is one class and its test, and MakeSessionPolicy chooses it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "pc/dos.h"

namespace app {

class SessionPolicy {
 public:
  virtual ~SessionPolicy() = default;

  // Before the start-up lines: tidies what an earlier session left on the drive.
  virtual void TidyUp(pc::Dos& dos) const = 0;
  // Start-up: whether the console shows its blank line before the start-up lines, and whether the
  // sound card is probed and the sound question asked (false: no music at all).
  virtual bool ShowsConsoleLines() const = 0;
  virtual bool MayPlaySound() const = 0;

  // The Handle answer a fresh form offers; empty for none.
  virtual std::string OfferedHandle() const = 0;

  // A file of the application's name already there: nothing, and it is replaced; or the node
  // whose temporary file the writer goes through, and it is kept (the new file takes the next
  // free name, so that callers saving into one directory never overwrite each other).
  virtual std::optional<unsigned> SharedDirectoryNode() const = 0;
  // The name the saving line shows before the file is written: the file's own, or the one it
  // will most likely get (the writer has the last word).
  virtual std::string ExpectedName(const pc::Dos& dos, const std::string& fileName) const = 0;

  // The closing box, once `fileName` is written: the name the board has received it under (the
  // box says so instead of where to upload it), or nothing. Asked once per file written: it may
  // hand the file over to the board first (Settings::HandOver).
  virtual std::optional<std::string> ReceivedAs(std::string_view fileName) const = 0;
  // The prompt under the box, 53 cells: where any key other than Esc leaves for.
  virtual std::string_view ClosingPrompt() const = 0;
};

// The session `settings` describe: a door's for Settings::Door, else the PC's (whose host may
// hand the written file over to the board: Settings::HandOver).
std::unique_ptr<SessionPolicy> MakeSessionPolicy(const Settings& settings);

}  // namespace app
