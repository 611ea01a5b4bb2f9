#pragma once
// Upper case as the program's file names and box texts use it: ASCII a-z only, CP437 letters
// beyond ASCII left as they are.

#include <string>

namespace app {

inline std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace app
