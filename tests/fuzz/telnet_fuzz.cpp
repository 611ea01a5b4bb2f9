// The door's telnet layer on whatever a caller sends, in the pieces the relay reads it in.
//
// Input: byte 0 bit 0 picks a telnet connection (1) or a plain stream (0); then records of
//   [length low][length high][length bytes]
// each one read of the caller's socket, at most the relay's read size.
//
// Besides the sanitizers, these must hold:
// - chunking does not matter: the same bytes fed one at a time give the same keys, replies and
//   option states as fed in the relay's pieces;
// - output is bounded: no more keys than bytes, at most one 3-byte answer per 3-byte command;
// - every answer is IAC WILL/WONT/DO/DONT option, and a plain stream never answers;
// - no negotiation loops: a request repeated is never agreed to twice;
// - what the door sends through Send reaches a telnet caller as it was sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/door/telnet.h"

namespace {

using host::door::CallerCodec;
namespace telnet = host::door::telnet;

// The relay's read size (kReadChunk in host/door/caller_link.cpp): one Receive is at most this.
constexpr size_t kRelayRead = 4096;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool SameOptions(const CallerCodec& a, const CallerCodec& b) {
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<uint8_t>(option);
    if (a.LocalOption(o) != b.LocalOption(o) || a.RemoteOption(o) != b.RemoteOption(o)) {
      return false;
    }
  }
  return true;
}

void CheckReplies(std::string_view replies) {
  Check(replies.size() % 3 == 0);
  for (size_t i = 0; i < replies.size(); i += 3) {
    Check(static_cast<uint8_t>(replies[i]) == telnet::kIac);
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    Check(verb == telnet::kWill || verb == telnet::kWont || verb == telnet::kDo ||
          verb == telnet::kDont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool isTelnet = data[0] & 1;
  CallerCodec whole(isTelnet), bytewise(isTelnet);
  std::string greeting = whole.Greeting();
  Check(greeting == bytewise.Greeting());
  Check(isTelnet || greeting.empty());
  CheckReplies(greeting);

  std::string keysA, repliesA, keysB, repliesB;
  size_t fed = 0;
  size_t i = 1;
  while (i + 2 <= size) {
    const size_t wanted = static_cast<size_t>(data[i] | data[i + 1] << 8) % (kRelayRead + 1);
    const size_t length = std::min(wanted, size - i - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(data + i + 2), length);
    i += 2 + length;

    whole.Receive(bytes, keysA, repliesA);
    for (char c : bytes) bytewise.Receive(std::string_view(&c, 1), keysB, repliesB);
    fed += bytes.size();
    Check(keysA == keysB && repliesA == repliesB);
    Check(keysA.size() <= fed && repliesA.size() <= fed);
  }
  Check(SameOptions(whole, bytewise));
  CheckReplies(repliesA);
  Check(isTelnet || repliesA.empty());

  // No negotiation loops: in whatever state the stream left an option, a request repeated gets
  // no second agreement (WILL or DO only ever follow a change of state); a refusal of an
  // unsupported option may be repeated, as it asks nothing back.
  if (isTelnet) {
    const uint8_t last = static_cast<uint8_t>(data[size - 1]);
    for (uint8_t option : {telnet::kBinary, telnet::kEcho, telnet::kSuppressGoAhead, last}) {
      for (uint8_t verb : {telnet::kDo, telnet::kDont, telnet::kWill, telnet::kWont}) {
        CallerCodec copy = whole;
        const char command[] = {static_cast<char>(telnet::kIac), static_cast<char>(verb),
                                static_cast<char>(option)};
        std::string ignored, first, second;
        // IAC SE twice ends a command or subnegotiation the stream left open, from any state.
        const char reset[] = {static_cast<char>(telnet::kIac), static_cast<char>(telnet::kSe),
                              static_cast<char>(telnet::kIac), static_cast<char>(telnet::kSe)};
        copy.Receive(std::string_view(reset, 4), ignored, ignored);
        copy.Receive(std::string_view(command, 3), ignored, first);
        copy.Receive(std::string_view(command, 3), ignored, second);
        CheckReplies(first);
        Check(first.size() <= 3);
        const bool refusal =
            second.size() == 3 && (static_cast<uint8_t>(second[1]) == telnet::kWont ||
                                   static_cast<uint8_t>(second[1]) == telnet::kDont);
        Check(second.empty() || (refusal && second == first));
      }
    }
  }

  // On a telnet connection what the door sends decodes, by the caller's rules, to what it sent,
  // except that CR LF is one Enter; a CR on the wire is always followed by LF or NUL. (A plain
  // stream sends bytes as they are.)
  if (isTelnet) {
    std::string wire;
    whole.Send(keysA, wire);
    for (size_t k = 0; k < wire.size(); ++k) {
      if (wire[k] == '\r') {
        Check(k + 1 < wire.size() && (wire[k + 1] == '\n' || wire[k + 1] == '\0'));
      }
    }
    std::string expected;
    for (size_t k = 0; k < keysA.size(); ++k) {
      if (keysA[k] == '\n' && k > 0 && keysA[k - 1] == '\r') continue;
      expected.push_back(keysA[k]);
    }
    CallerCodec decoder(true);
    std::string decoded, replies;
    decoder.Receive(wire, decoded, replies);
    Check(decoded == expected);
    Check(replies.empty());
  }
  return 0;
}
