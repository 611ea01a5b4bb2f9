#pragma once
// The exit screen: the logo faded in, the credits rising letter by letter into their frame, a
// white flash, and the cursor left below the picture as DOS gets the screen back.

#include <string_view>

#include "app/resources.h"
#include "app/services.h"

namespace app {

// Three credits, "/" at character positions 25 and 50.
inline constexpr std::string_view CreditsLine =
    "   Code: Vesk Marrow    /   Art: Ilsa Quentry    /  Music: Oren Tamblyn ";

class ExitScreen {
 public:
  ExitScreen(Services& services);

  void ShowExitScreen();
  // Each character of `text` rises from row 25 to row 17, from column 5 on.
  void AnimateCredits(std::string_view text);

 private:
  Services& m_;
};

}  // namespace app
