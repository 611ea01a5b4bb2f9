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
// The machine's audio output: it becomes machine->Audio() when a device opened. It leaves the
// machine's speaker hook to the loader, which passes each change on through the third function.
using QuorvelinOpenAudioFn = pc::AudioOutput* (*)(pc::Machine*);
using QuorvelinCloseAudioFn = void (*)(pc::AudioOutput*);
using QuorvelinAudioSpeakerFn = void (*)(pc::AudioOutput*, uint32_t hz);
}
