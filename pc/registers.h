/*
 * Carries register values into an interrupt handler and its results back out through the same
 * object. The 16-bit fields are the only storage: the byte accessors compute from them, so a write
 * to AX shows at once in AL and AH.
 */
#pragma once
// The register block of a software interrupt call.

#include <cstdint>

namespace pc {

struct Registers {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, BP = 0, DS = 0, ES = 0;
  bool Carry = false;  // CF on return
  bool Zero = false;   // ZF on return

  static uint8_t Lo(uint16_t r) { return static_cast<uint8_t>(r); }
  static uint8_t Hi(uint16_t r) { return static_cast<uint8_t>(r >> 8); }
  // Replaces the low byte and keeps the high one: 1234h with FFh becomes 12FFh, where SetHi would
  // give FF34h.
  static void SetLo(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0xFF00) | v); }
  static void SetHi(uint16_t& r, uint8_t v) { r = static_cast<uint16_t>((r & 0x00FF) | (v << 8)); }

  uint8_t AL() const { return Lo(AX); }
  uint8_t AH() const { return Hi(AX); }
  uint8_t BL() const { return Lo(BX); }
  uint8_t BH() const { return Hi(BX); }
  uint8_t CL() const { return Lo(CX); }
  uint8_t CH() const { return Hi(CX); }
  uint8_t DL() const { return Lo(DX); }
  uint8_t DH() const { return Hi(DX); }
  void SetAL(uint8_t v) { SetLo(AX, v); }
  void SetAH(uint8_t v) { SetHi(AX, v); }
  void SetBL(uint8_t v) { SetLo(BX, v); }
  void SetBH(uint8_t v) { SetHi(BX, v); }
  void SetCL(uint8_t v) { SetLo(CX, v); }
  void SetCH(uint8_t v) { SetHi(CX, v); }
  void SetDL(uint8_t v) { SetLo(DX, v); }
  void SetDH(uint8_t v) { SetHi(DX, v); }
};

}  // namespace pc
