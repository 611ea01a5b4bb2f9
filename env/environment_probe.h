#pragma once
// Start-up probe for Windows and multitasking environments. Ten probes run through the machine's
// DOS, BIOS and multiplex interrupt services; the number of the first one that answers decides
// whether the music is disabled, offered with a warning, or offered plainly.

#include <cstdint>

#include "pc/machine.h"

namespace env {

// 0 when no probe answered, otherwise the number (1..10) of the first probe that did.
using EnvironmentCode = uint8_t;

// What start-up makes of a code.
enum class EnvironmentKind {
  PlainDos,      // 0 and 7 (the DOS 5 task switcher)
  Multitasking,  // 1, 2, 3, 5, 8, 9
  Windows,       // 4, 6, 10
};
EnvironmentKind KindOf(EnvironmentCode code);

class EnvironmentProbe {
 public:
  static constexpr int kProbeCount = 10;

  explicit EnvironmentProbe(pc::Machine& machine) : machine_(machine) {}

  // Runs probes 1..10 in order, stopping at the first that answers; leaves its number (or 0)
  // in DetectedEnvironment. Start-up calls it once.
  void ProbeEnvironment();

  // One probe by its number (1..10); false for any other number.
  bool Probe(int code);

  EnvironmentCode DetectedEnvironment = 0;

 private:
  bool ProbeDesqview();
  bool ProbeTopView();
  bool ProbeDosVersion(uint8_t major);
  bool ProbeEnhancedWindows();
  bool ProbeF4();
  bool ProbeStandardWindows();
  bool ProbeTaskSwitcher();
  bool ProbeMarkerBeforeInt15();
  bool ProbeInt15Signature();

  pc::Machine& machine_;
};

}  // namespace env
