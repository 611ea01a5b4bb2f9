#include "env/environment_probe.h"

#include <array>

namespace env {

namespace {

constexpr uint8_t kDos = 0x21;
constexpr uint8_t kSystemServices = 0x15;
constexpr uint8_t kMultiplex = 0x2F;

}  // namespace

EnvironmentKind KindOf(EnvironmentCode code) {
  switch (code) {
    case 0:
    case 7:
      return EnvironmentKind::PlainDos;
    case 4:
    case 6:
    case 10:
      return EnvironmentKind::Windows;
    default:
      return EnvironmentKind::Multitasking;
  }
}

void EnvironmentProbe::ProbeEnvironment() {
  DetectedEnvironment = 0;
  for (int code = 1; code <= kProbeCount; ++code) {
    if (Probe(code)) {
      DetectedEnvironment = static_cast<EnvironmentCode>(code);
      return;
    }
  }
}

bool EnvironmentProbe::Probe(int code) {
  switch (code) {
    case 1:
      return ProbeDesqview();
    case 2:
      return ProbeTopView();
    case 3:
      return ProbeDosVersion(20);  // OS/2 2.x reports DOS 20.x
    case 4:
      return ProbeEnhancedWindows();
    case 5:
      return ProbeF4();
    case 6:
      return ProbeStandardWindows();
    case 7:
      return ProbeTaskSwitcher();
    case 8:
      return ProbeMarkerBeforeInt15();
    case 9:
      return ProbeInt15Signature();
    case 10:
      return ProbeDosVersion(30);
    default:
      return false;
  }
}

// INT 21h AH=2Bh is "set date"; CX:DX = 'DE':'SQ' is an invalid date that plain DOS refuses with
// AL=FFh, while DESQview answers with its version in BX.
bool EnvironmentProbe::ProbeDesqview() {
  pc::Registers r;
  r.AX = 0x2B01;
  r.CX = 0x4445;
  r.DX = 0x5351;
  machine_.Interrupt(kDos, r);
  if (r.AL() == 0xFF) return false;
  return r.BX >= 0x021A;
}

bool EnvironmentProbe::ProbeTopView() {
  pc::Registers r;
  r.AX = 0x1022;
  r.BX = 0x0000;
  machine_.Interrupt(kSystemServices, r);
  return r.BX != 0x0000;
}

// Only the major version (AL) counts; the minor version in AH is ignored.
bool EnvironmentProbe::ProbeDosVersion(uint8_t major) {
  pc::Registers r;
  r.AX = 0x3000;
  machine_.Interrupt(kDos, r);
  return r.AL() == major;
}

// AL=00h/80h: no enhanced-mode Windows; 01h and FFh are Windows/386 2.x answers, not counted.
bool EnvironmentProbe::ProbeEnhancedWindows() {
  pc::Registers r;
  r.AX = 0x1600;
  machine_.Interrupt(kMultiplex, r);
  const uint8_t al = r.AL();
  return al != 0x00 && al != 0x01 && al != 0x80 && al != 0xFF;
}

bool EnvironmentProbe::ProbeF4() {
  pc::Registers r;
  r.AX = 0xF400;
  machine_.Interrupt(kDos, r);
  return r.AL() == 0x01 || r.AL() == 0x02;
}

bool EnvironmentProbe::ProbeStandardWindows() {
  pc::Registers r;
  r.AX = 0x4680;
  machine_.Interrupt(kMultiplex, r);
  return r.AX == 0x0000;
}

// The DOS 5 task switcher answers with its entry point in ES:DI; AX=0 alone is not enough.
bool EnvironmentProbe::ProbeTaskSwitcher() {
  pc::Registers r;
  r.AX = 0x4B02;
  r.BX = 0x0000;
  r.ES = 0x0000;
  r.DI = 0x0000;
  machine_.Interrupt(kMultiplex, r);
  const bool entryPoint = r.ES != 0x0000 || r.DI != 0x0000;
  return entryPoint && r.AX == 0x0000;
}

// Looks for "MDOS+" in the five bytes just before the INT 15h handler. The address is linear, so
// an offset below 5 reaches back into the preceding paragraph (and 0000:0000 wraps to the top).
bool EnvironmentProbe::ProbeMarkerBeforeInt15() {
  pc::Registers r;
  r.AX = 0x3515;
  machine_.Interrupt(kDos, r);
  static constexpr std::array<uint8_t, 5> kMarker = {'M', 'D', 'O', 'S', '+'};
  const pc::Linear start = (pc::Linear{r.ES} * 16 + r.BX - 5) & (pc::kAddressSpace - 1);
  for (size_t i = 0; i < kMarker.size(); ++i) {
    if (machine_.Mem().Read8(start + static_cast<pc::Linear>(i)) != kMarker[i]) return false;
  }
  return true;
}

// Only AX is loaded; DX goes in as whatever the register block holds (0 here), so an
// environment that leaves DX alone never answers.
bool EnvironmentProbe::ProbeInt15Signature() {
  pc::Registers r;
  r.AX = 0x0000;
  machine_.Interrupt(kSystemServices, r);
  return r.DX == 0x0798;
}

}  // namespace env
