/*
 * Sends 80x25 grids of coloured cells through wide-character ncurses, which works out for itself
 * the bytes the terminal needs. The constructor starts a screen on duplicates of the caller's
 * descriptor and makes it current. Draw then fills stdscr cell by cell, taking colour pairs from a
 * table that grows on first use, and one refresh sends the result.
 */
#include "tools/ptyharness/ncurses_reference.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace tools::ptyharness {

struct NcursesReference::Impl {
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  std::map<int, int> pairs;  // ink * 256 + paper -> pair number
};

NcursesReference::NcursesReference(int fd, const char* term) : impl_(new Impl) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // Duplicates are wrapped because fclose closes the descriptor beneath the stream; the caller's
  // own stays open.
  impl_->out = fdopen(dup(fd), "w");
  impl_->in = fdopen(dup(fd), "r");
  impl_->screen = newterm(term, impl_->out, impl_->in);
  if (!impl_->screen) throw std::runtime_error("ncurses cannot start");
  set_term(impl_->screen);
  raw();
  noecho();
  nonl();
  start_color();
  curs_set(0);
  leaveok(stdscr, TRUE);
  refresh();
}

NcursesReference::~NcursesReference() {
  endwin();
  delscreen(impl_->screen);
  std::fclose(impl_->out);
  std::fclose(impl_->in);
  delete impl_;
}

// Numbers start at 1, since pair 0 is ncurses' default. Ink 7 on paper 1 has key 7 * 256 + 1 =
// 1793; keys stay distinct while paper is within 0..255.
int NcursesReference::Pair(int ink, int paper) {
  const int key = ink * 256 + paper;
  auto it = impl_->pairs.find(key);
  if (it != impl_->pairs.end()) return it->second;
  const int pair = static_cast<int>(impl_->pairs.size()) + 1;
  init_extended_pair(pair, ink, paper);
  impl_->pairs.emplace(key, pair);
  return pair;
}

void NcursesReference::ClearOk() { clearok(curscr, TRUE); }

void NcursesReference::Draw(const std::vector<ReferenceCell>& cells) {
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const ReferenceCell& c = cells[static_cast<size_t>(y * kColumns + x)];
      int pair = Pair(c.ink, c.paper);
      wchar_t text[2] = {static_cast<wchar_t>(c.character), 0};
      cchar_t cc;
      setcchar(&cc, text, A_NORMAL, 0, &pair);
      mvadd_wch(y, x, &cc);
    }
  }
  refresh();
}

}  // namespace tools::ptyharness
