// The caller's byte stream: telnet commands never reach the program and are answered without
// loops, Enter arrives as one CR whatever the client sends, and the program's output is escaped
// for the wire.

#include "host/door/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::door::CallerCodec;
namespace t = host::door::telnet;
using namespace std::string_literals;

// Builds the three bytes of one command: IAC, verb, option. The braces make a string of exactly
// three chars, so an option of 0 stays in it as a byte instead of ending it, and the casts are
// needed because braces refuse to narrow uint8_t to char.
std::string Cmd(uint8_t verb, uint8_t option) {
  return {static_cast<char>(t::kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// Turns bytes into spaced hex pairs, so that NULs and control bytes show up in a failed
// comparison: CR NUL reads "0D 00". The cast to uint8_t comes before the shift because a signed
// char of FFh would be negative and index outside the digits.
std::string Hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(Telnet, GreetingAsksForEchoAndNoGoAhead) {
  CallerCodec codec(true);
  EXPECT_EQ(Hex(codec.Greeting()),
            Hex(Cmd(t::kWill, t::kEcho) + Cmd(t::kWill, t::kSuppressGoAhead)));
  EXPECT_EQ(codec.Greeting(), "") << "asked once";
  // A codec made with false treats the line as a plain stream, so it has nothing to negotiate and
  // greets with no bytes.
  CallerCodec plain(false);
  EXPECT_EQ(plain.Greeting(), "");
}

// After the greeting, the client's requests and answers, one case per line: what the program
// gets, and what the door answers.
TEST(Telnet, NegotiationIsAnsweredWithoutLoops) {
  struct Case {
    const char* what;
    std::string in;
    std::string keys;
    std::string replies;
  };
  const Case cases[] = {
      {"DO ECHO acknowledges our WILL: no reply", Cmd(t::kDo, t::kEcho), "", ""},
      {"DO SGA acknowledges our WILL", Cmd(t::kDo, t::kSuppressGoAhead), "", ""},
      {"DO ECHO twice: still nothing", Cmd(t::kDo, t::kEcho) + Cmd(t::kDo, t::kEcho), "", ""},
      {"DONT ECHO refuses our WILL: no reply", Cmd(t::kDont, t::kEcho), "", ""},
      {"DO ECHO, then DONT ECHO: we stop and say so",
       Cmd(t::kDo, t::kEcho) + Cmd(t::kDont, t::kEcho), "", Cmd(t::kWont, t::kEcho)},
      {"DO BINARY: supported, we agree", Cmd(t::kDo, t::kBinary), "", Cmd(t::kWill, t::kBinary)},
      {"DO an unknown option: refused", Cmd(t::kDo, 24), "", Cmd(t::kWont, 24)},
      {"DONT an option never on: nothing", Cmd(t::kDont, 24), "", ""},
      {"WILL SGA from the client: welcome", Cmd(t::kWill, t::kSuppressGoAhead), "",
       Cmd(t::kDo, t::kSuppressGoAhead)},
      {"WILL SGA twice: answered once",
       Cmd(t::kWill, t::kSuppressGoAhead) + Cmd(t::kWill, t::kSuppressGoAhead), "",
       Cmd(t::kDo, t::kSuppressGoAhead)},
      {"WILL NAWS: not wanted (no size is ever asked for)", Cmd(t::kWill, 31), "",
       Cmd(t::kDont, 31)},
      {"WONT for something never on: nothing", Cmd(t::kWont, 31), "", ""},
      {"WILL BINARY then WONT BINARY", Cmd(t::kWill, t::kBinary) + Cmd(t::kWont, t::kBinary), "",
       Cmd(t::kDo, t::kBinary) + Cmd(t::kDont, t::kBinary)},
      {"subnegotiation dropped whole, IAC IAC inside included",
       "a\xFF\xFA\x1F\x00\x50\xFF\xFF\x19\xFF\xF0z"s, "az", ""},
      {"NOP, AYT, GA and IP show nothing", "a\xFF\xF1\xFF\xF6\xFF\xF9\xFF\xF4z", "az", ""},
      {"IAC IAC is the data byte FFh", "a\xFF\xFFz", "a\xFFz", ""},
      {"commands between keys keep the keys in order",
       "1" + Cmd(t::kDo, t::kEcho) + "2" + Cmd(t::kWill, 31) + "3", "123", Cmd(t::kDont, 31)},
  };
  for (const Case& c : cases) {
    // Option state lasts as long as the codec, so each case gets a new one; otherwise an option
    // agreed in one case would silence the reply expected in the next.
    CallerCodec codec(true);
    // The greeting must go out first: it leaves WILL ECHO and WILL SGA waiting for an answer,
    // which is why DO ECHO counts as an acknowledgement and gets no reply. Its bytes are dropped
    // here because only answers to the input are compared.
    codec.Greeting();
    std::string keys, replies;
    codec.Receive(c.in, keys, replies);
    EXPECT_EQ(Hex(keys), Hex(c.keys)) << c.what;
    EXPECT_EQ(Hex(replies), Hex(c.replies)) << c.what;
  }
}

// A command split over reads, byte by byte, is understood as a whole.
TEST(Telnet, CommandsSplitAcrossReads) {
  CallerCodec codec(true);
  codec.Greeting();
  // One of each kind: a key, a three-byte command, a subnegotiation (FF FA 18 01 FF F0) and an
  // escaped FFh before the last key. Only x, FFh and y may reach the program, and only WILL 31
  // earns a reply.
  const std::string in = "x" + Cmd(t::kWill, 31) + "\xFF\xFA\x18\x01\xFF\xF0" + "\xFF\xFFy";
  std::string keys, replies;
  // With one byte per call, the codec has to remember between calls that it is after an IAC, after
  // a verb or inside a subnegotiation. Receive appends to keys and replies, so both hold the whole
  // run at the end.
  for (char c : in) codec.Receive(std::string_view(&c, 1), keys, replies);
  EXPECT_EQ(Hex(keys), Hex("x\xFFy"));
  EXPECT_EQ(Hex(replies), Hex(Cmd(t::kDont, 31)));
}

TEST(Telnet, EnterArrivesAsOneCarriageReturn) {
  struct Case {
    const char* what;
    bool telnet;
    std::vector<std::string> reads;
    std::string keys;
  };
  // The byte after a CR decides: LF or NUL is swallowed, anything else is a key of its own. In the
  // first case the NUL comes in a separate read, so the CR has to be remembered across calls; it
  // is built with an explicit length because a bare literal would give an empty string.
  const Case cases[] = {
      {"CR NUL", true, {"ab\r", std::string("\0", 1), "c"}, "ab\rc"},
      {"CR LF", true, {"ab\r\nc"}, "ab\rc"},
      {"CR LF split over reads", true, {"ab\r", "\nc"}, "ab\rc"},
      {"bare CR", true, {"a\rb"}, "a\rb"},
      {"two Enters as CR LF CR LF", true, {"\r\n\r\n"}, "\r\r"},
      {"a LF on its own stays (Ctrl-J)", true, {"a\nb"}, "a\nb"},
      {"CR LF on a plain stream", false, {"ab\r\nc"}, "ab\rc"},
      {"FFh on a plain stream is a key", false, {"\xFF"}, "\xFF"},
  };
  for (const Case& c : cases) {
    CallerCodec codec(c.telnet);
    std::string keys, replies;
    for (const std::string& r : c.reads) codec.Receive(r, keys, replies);
    EXPECT_EQ(Hex(keys), Hex(c.keys)) << c.what;
    EXPECT_EQ(replies, "") << c.what;
  }
}

TEST(Telnet, OutputEscapedForTheWire) {
  struct Case {
    const char* what;
    bool telnet;
    std::string out;
    std::string wire;
  };
  // The literals holding FFh are split before "b" because b is a hex digit and would be read as
  // part of the escape. A CR ending a chunk is padded at once, without waiting to see whether the
  // next chunk starts with LF: three bytes in, four out.
  const Case cases[] = {
      {"FFh doubled", true,
       "a\xFF"
       "b",
       "a\xFF\xFF"
       "b"},
      {"bare CR padded with NUL", true, "\rX", std::string("\r\0X", 3)},
      {"CR at the end of a chunk padded", true, "ab\r", std::string("ab\r\0", 4)},
      {"CR LF kept", true, "a\r\nb", "a\r\nb"},
      {"CP437 art bytes pass", true, "\xDA\xC4\xB1", "\xDA\xC4\xB1"},
      {"plain stream: as it is", false, "a\xFF\rb", "a\xFF\rb"},
  };
  for (const Case& c : cases) {
    CallerCodec codec(c.telnet);
    std::string wire;
    codec.Send(c.out, wire);
    EXPECT_EQ(Hex(wire), Hex(c.wire)) << c.what;
  }
}

}  // namespace
