#pragma once
#include "pc/machine.h"
namespace app {
// Runs the program with the built-in settings until host/main.cpp calls RunQuorvelin itself.
int RunDemonstration(pc::Machine& machine);
}  // namespace app
