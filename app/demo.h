#pragma once
#include "pc/machine.h"
namespace app {
// A small program that exercises the machine until the application proper is wired in.
int RunDemonstration(pc::Machine& machine);
}  // namespace app
