#pragma once
// The services every screen of the program drives, over one machine, started in this order: direct
// video, key reader, cursor and field editor, environment probe, smooth scrolling, then the
// transitions and the palette; and the resources the screens show.

#include "app/resources.h"
#include "env/environment_probe.h"
#include "input/field_editor.h"
#include "input/key_reader.h"
#include "pc/machine.h"
#include "screen/cursor.h"
#include "screen/direct_video.h"
#include "screen/palette.h"
#include "screen/scroll.h"
#include "screen/transitions.h"

namespace app {

class Services {
 public:
  Services(pc::Machine& machine, const Resources& resources);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  pc::Machine& machine;
  const Resources& resources;
  pc::Console& console;
  screen::DirectVideo video;
  input::KeyReader keys;
  screen::Cursor cursor;
  input::FieldEditor editor;

 private:
  // The environment probe runs as part of the services' start-up, before smooth scrolling.
  struct ProbedEnvironment {
    explicit ProbedEnvironment(pc::Machine& machine) : probe(machine) { probe.ProbeEnvironment(); }
    env::EnvironmentProbe probe;
  };
  ProbedEnvironment environment_;

 public:
  env::EnvironmentProbe& environment;
  screen::SmoothScrolling scroll;
  screen::Transitions transitions;
  screen::Palette palette;
};

}  // namespace app
