// A caller's bracketed paste is text: line ends as Enter, printable ASCII typed, control
// characters and escape sequences dropped; outside a paste every byte passes, a lone Esc
// included; markers split across reads still count.

#include "host/door/paste_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using host::door::PasteFilter;
using host::door::SessionTime;

// Feeds `reads` one after another at 1 ms intervals, then lets what is held expire.
std::string Filter(const std::vector<std::string>& reads) {
  PasteFilter f;
  std::string out;
  SessionTime at{};
  for (const std::string& r : reads) {
    f.Feed(r, at, out);
    at += 1ms;
  }
  f.Expire(SessionTime::max() / 2, out);
  return out;
}

TEST(PasteFilter, APasteIsOnlyText) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::string typed;
  };
  const Case cases[] = {
      {"plain typing passes", {"ab\r\x1b[21~\x1a"}, "ab\r\x1b[21~\x1a"},
      {"a lone Esc passes", {"\x1b"}, "\x1b"},
      {"Esc then a key", {"\x1b", "x"}, "\x1bx"},
      {"Ctrl-Z and Ctrl-S in a paste dropped",
       {"\x1b[200~a\x1a"
        "b\x13"
        "c\x1b[201~"},
       "abc"},
      {"a shell command after Ctrl-Z stays text",
       {"\x1b[200~x\x1a\recho X\r\x1b[201~"},
       "x\recho X\r"},
      {"line ends: CR, LF, CR LF each one Enter", {"\x1b[200~a\rb\nc\r\nd\x1b[201~"}, "a\rb\rc\rd"},
      {"escape sequences in a paste dropped whole",
       {"\x1b[200~a\x1b[21~b\x1bOPc\x1b"
        "xd\x1b[201~"},
       "abcd"},
      {"bytes 80h-FFh and tabs dropped", {"\x1b[200~\xC3\xA9t\tx\x1b[201~"}, "tx"},
      {"typing after the paste passes again", {"\x1b[200~a\x1b[201~\x1a"}, "a\x1a"},
      {"markers split across reads", {"\x1b[2", "00~a\x1a", "b\x1b[20", "1~\x1a"}, "ab\x1a"},
      {"a broken start marker is typing", {"\x1b[20x"}, "\x1b[20x"},
      {"Esc Esc before a marker",
       {"\x1b\x1b[200~a\x1a\x1b[201~"},
       "\x1b"
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter(c.reads), c.typed) << c.what;
}

// A marker's start held at the end of a read waits for the next read, but not for ever.
TEST(PasteFilter, AHeldPrefixGoesOnAfterTheTimeout) {
  PasteFilter f;
  std::string out;
  f.Feed("a\x1b[", 10ms, out);
  EXPECT_EQ(out, "a");
  EXPECT_EQ(f.Deadline(), 10ms + PasteFilter::kHoldTimeout);
  f.Expire(10ms + PasteFilter::kHoldTimeout - 1ns, out);
  EXPECT_EQ(out, "a");
  f.Expire(10ms + PasteFilter::kHoldTimeout, out);
  EXPECT_EQ(out, "a\x1b[");
  EXPECT_EQ(f.Deadline(), SessionTime::max());
}

}  // namespace
