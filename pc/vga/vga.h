#pragma once
// The VGA as the program reaches it through I/O ports, with one object per register group.

#include <cstdint>
#include <optional>

#include "pc/clock.h"
#include "pc/vga/attribute.h"
#include "pc/vga/crtc.h"
#include "pc/vga/dac.h"
#include "pc/vga/input_status.h"
#include "pc/vga/sequencer.h"

namespace pc::vga {

class Vga {
 public:
  explicit Vga(Clock& clock);

  // Register state of BIOS mode 3 (or 7), as a mode set leaves it.
  void LoadTextMode(uint8_t mode);

  // Port handlers; nullopt for ports the VGA does not decode.
  std::optional<uint8_t> In(uint16_t port);
  bool Out(uint16_t port, uint8_t value);

  Dac& DacUnit() { return dac_; }
  Crtc& CrtController() { return crtc_; }
  AttributeController& Attributes() { return attribute_; }
  Sequencer& SequencerUnit() { return sequencer_; }
  InputStatus& Status() { return status_; }
  const Dac& DacUnit() const { return dac_; }
  const Crtc& CrtController() const { return crtc_; }
  const AttributeController& Attributes() const { return attribute_; }
  const Sequencer& SequencerUnit() const { return sequencer_; }

  // Miscellaneous output register (3C2h write, 3CCh read); bit 0 selects colour addressing
  // (CRTC at 3D4h, status at 3DAh) over monochrome (3B4h, 3BAh).
  bool ColourAddressing() const { return (misc_ & 0x01) != 0; }
  uint16_t CrtcPort() const { return ColourAddressing() ? 0x3D4 : 0x3B4; }

 private:
  Dac dac_;
  Crtc crtc_;
  AttributeController attribute_;
  Sequencer sequencer_;
  InputStatus status_;
  uint8_t misc_ = 0x67;
};

}  // namespace pc::vga
