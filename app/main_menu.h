#pragma once
// The main menu: the six positions on the menu line, chosen with the arrow keys (or Home, End,
// PgUp, PgDn) and Enter, or with their number; Esc leaves the program.

#include <array>
#include <cstdint>
#include <optional>

#include "app/positions.h"
#include "app/resources.h"
#include "app/services.h"

namespace app {

struct MenuState {
  Position CurrentPosition = 1;
  std::array<uint8_t, 160> SavedMenuRow{};  // the menu line as decoded, characters and attributes
};

class MainMenu {
 public:
  MainMenu(Services& services);

  // Clears the text buffer, decodes the menu, slides it in with DAC entry 5 as `dacEntry5` and
  // highlights the first position.
  void ShowMainMenu(const std::array<uint8_t, 3>& dacEntry5);
  // The menu's keys until a choice: the position, or nullopt for Esc.
  std::optional<Position> ChoosePosition();
  // Redraws the menu line with item `position` highlighted; values outside 1..6 do nothing.
  void HighlightMenuItem(int16_t position);

  const MenuState& State() const { return state_; }

 private:
  Services& m_;
  MenuState state_;
};

}  // namespace app
