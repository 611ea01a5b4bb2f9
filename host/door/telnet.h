#pragma once
// The caller's byte stream as a pure state machine: what the caller typed, with telnet's
// commands taken out and answered, and what the program sends, escaped for the connection.
//
// On a telnet connection (RFC 854) the door says WILL ECHO and WILL SGA (it echoes the caller's
// keys itself, character at a time); the caller's DO, DONT, WILL and WONT are answered so that no
// answer is ever sent for a state the option is already in (no negotiation loops). IAC IAC is a
// data byte FFh; subnegotiations and the other commands are dropped, never shown. In both
// directions Enter is CR: CR NUL and CR LF from the caller arrive as one CR, and a CR sent
// without LF goes out as CR NUL. On a plain stream (standard I/O) only the Enter rule applies.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::door {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

class CallerCodec {
 public:
  explicit CallerCodec(bool telnet) : telnet_(telnet) {}

  bool Telnet() const { return telnet_; }

  // The door's opening requests (empty for a plain stream).
  std::string Greeting();

  // Bytes from the caller. Their keys are appended to `keys`; answers to their telnet requests to
  // `replies`.
  void Receive(std::string_view in, std::string& keys, std::string& replies);

  // Program output for the wire, appended to `wire`.
  void Send(std::string_view out, std::string& wire) const;

  // Whether the option is on for this side (the door) or for the caller.
  bool LocalOption(uint8_t option) const { return local_[option] == State::Yes; }
  bool RemoteOption(uint8_t option) const { return remote_[option] == State::Yes; }

 private:
  enum class State : uint8_t { No, WantYes, Yes };
  enum class Parse : uint8_t { Data, Iac, Option, Sub, SubIac };

  void Command(uint8_t verb, uint8_t option, std::string& replies);
  static bool LocalSupported(uint8_t option);
  static bool RemoteSupported(uint8_t option);
  static void Reply(std::string& replies, uint8_t verb, uint8_t option);

  bool telnet_;
  Parse parse_ = Parse::Data;
  uint8_t verb_ = 0;
  bool afterCr_ = false;  // the last data byte was a CR: a NUL or LF after it belongs to it
  std::array<State, 256> local_{}, remote_{};
};

}  // namespace host::door
