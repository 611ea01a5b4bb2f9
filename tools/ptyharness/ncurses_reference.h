#pragma once
// ncurses drawing the same screens as the terminal front end, on a terminal given by its file
// descriptor: the yardstick the front end's benchmarks measure their bytes and instructions by.

#include <cstdint>
#include <vector>

namespace tools::ptyharness {

struct ReferenceCell {
  char32_t character = U' ';
  int ink = 7, paper = 0;  // 256-colour palette indices
};

class NcursesReference {
 public:
  static constexpr int kColumns = 80, kRows = 25;

  // Starts ncurses on `fd` (a terminal) as terminal type `term`, cursor hidden.
  NcursesReference(int fd, const char* term);
  NcursesReference(const NcursesReference&) = delete;
  NcursesReference& operator=(const NcursesReference&) = delete;
  ~NcursesReference();

  // Puts 80x25 cells on the screen and refreshes: ncurses sends what it thinks changed.
  void Draw(const std::vector<ReferenceCell>& cells);
  // Forgets what the terminal shows; the next Draw repaints everything.
  void ClearOk();

 private:
  int Pair(int ink, int paper);
  struct Impl;
  Impl* impl_;
};

}  // namespace tools::ptyharness
