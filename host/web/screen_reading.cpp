/*
 * Chooses what to read by comparing two pictures: the visible cursor's row first, then rows whose
 * characters differ, then cells whose attribute changed. Candidates pass through ReadableText,
 * which may reduce them to nothing, and Add joins the rest with line ends. No state is kept
 * between calls.
 */
#include "host/web/screen_reading.h"

#include <cctype>
#include <map>

namespace host::web {

namespace {

constexpr int kColumns = pc::Picture::kColumns;
constexpr int kRows = pc::Picture::kRows;

bool RowCharactersDiffer(const pc::Picture& a, const pc::Picture& b, int row) {
  for (int c = 0; c < kColumns; ++c) {
    if (a.At(c, row).character != b.At(c, row).character) return true;
  }
  return false;
}

// The item a highlight moved to in `row`: of the cells whose attribute changed, those with the
// attribute the row has least of (the highlight, not the plain text it left), as one run.
std::string Highlighted(const pc::Picture& now, const pc::Picture& before, int row) {
  std::map<uint8_t, int> inRow;
  for (int c = 0; c < kColumns; ++c) inRow[now.At(c, row).attribute]++;
  int best = -1;
  for (int c = 0; c < kColumns; ++c) {
    const uint8_t attribute = now.At(c, row).attribute;
    if (attribute == before.At(c, row).attribute) continue;
    // When a 10-cell bar moves along an 80-cell row, cells change to both attributes; counts of 10
    // and 70 pick the bar. A tie keeps the leftmost.
    if (best < 0 || inRow[attribute] < inRow[static_cast<uint8_t>(best)]) best = attribute;
  }
  if (best < 0) return {};
  int first = -1, last = -1;
  for (int c = 0; c < kColumns; ++c) {
    if (now.At(c, row).attribute != best ||
        now.At(c, row).attribute == before.At(c, row).attribute) {
      continue;
    }
    if (first < 0) first = c;
    // Cells between the first and last match are read too, even unchanged ones.
    last = c + 1;
  }
  return ReadableText(now, row, first, last);
}

void Add(std::string& out, const std::string& text) {
  if (text.empty()) return;
  if (!out.empty()) out += '\n';
  out += text;
}

}  // namespace

std::string ReadableText(const pc::Picture& picture, int row, int first, int last) {
  std::string out;
  int alphanumerics = 0;
  for (int c = first; c < last; ++c) {
    const uint8_t ch = picture.At(c, row).character;
    // A space counts as unprintable, so it takes the branch that merges runs and drops leading
    // blanks.
    const bool printable = ch > 0x20 && ch < 0x7F;
    if (!printable) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (std::isalnum(ch)) alphanumerics++;
    out += static_cast<char>(ch);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return alphanumerics >= 2 ? out : std::string();
}

std::string ScreenReading(const pc::Picture& now, const pc::Picture& before) {
  // A visible cursor settles it: its row is returned even if unchanged or empty.
  if (now.cursor.visible && now.cursor.row < kRows) {
    return ReadableText(now, now.cursor.row, 0, kColumns);
  }
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    if (RowCharactersDiffer(now, before, row)) Add(out, ReadableText(now, row, 0, kColumns));
  }
  // Changed rows of pure line art add nothing, so the highlight is still looked for.
  if (!out.empty()) return out;
  for (int row = 0; row < kRows; ++row) Add(out, Highlighted(now, before, row));
  return out;
}

}  // namespace host::web
