#pragma once
// The entry points of the SDL plug-in (libquorvelin-sdl.so), for the loader in sdl_loader.h.
// Both sides are built together from one tree, so C++ types cross the boundary unchanged.

#include <cstdint>
#include <functional>

#include "host/window/window_host.h"
#include "pc/audio.h"
#include "pc/machine.h"

extern "C" {
using QuorvelinRunInWindowFn = int (*)(const host::window::WindowOptions*,
                                       const std::function<int(pc::Machine&)>*,
                                       const pc::MachineOptions*);
// The machine's audio output: it becomes machine->Audio() when a device opened; the loader's own
// output stays in front of it and passes every call on, speaker changes included.
using QuorvelinOpenAudioFn = pc::AudioOutput* (*)(pc::Machine*);
using QuorvelinCloseAudioFn = void (*)(pc::AudioOutput*);
}
