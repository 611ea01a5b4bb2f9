/*
 * Translates between a caller's connection and the plain bytes the program reads and writes.
 * Receive runs each byte through a parser whose state lives in members, so a command or an Enter
 * split between two calls is still recognised. Completed option requests go to Command, which
 * updates the per-option state and appends any answer through Reply. Greeting records its offers
 * in the same local_ table, so it belongs before the caller's answers are received.
 */
#include "host/door/telnet.h"

namespace host::door {

using namespace telnet;

std::string CallerCodec::Greeting() {
  if (!telnet_) return {};
  std::string out;
  for (uint8_t option : {kEcho, kSuppressGoAhead}) {
    if (local_[option] != State::No) continue;
    // Marking the offer as pending lets Command take the caller's DO as the answer; without it,
    // that DO would draw a second WILL.
    local_[option] = State::WantYes;
    Reply(out, kWill, option);
  }
  return out;
}

bool CallerCodec::LocalSupported(uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}

bool CallerCodec::RemoteSupported(uint8_t option) {
  return option == kSuppressGoAhead || option == kBinary;
}

void CallerCodec::Reply(std::string& replies, uint8_t verb, uint8_t option) {
  replies.push_back(static_cast<char>(kIac));
  replies.push_back(static_cast<char>(verb));
  replies.push_back(static_cast<char>(option));
}

void CallerCodec::Command(uint8_t verb, uint8_t option, std::string& replies) {
  State& local = local_[option];
  State& remote = remote_[option];
  switch (verb) {
    case kDo:
      if (local == State::Yes) break;
      if (local == State::WantYes) {
        local = State::Yes;  // the answer to our WILL
      } else if (LocalSupported(option)) {
        local = State::Yes;
        Reply(replies, kWill, option);
      } else {
        Reply(replies, kWont, option);
      }
      break;
    case kDont:
      if (local == State::Yes) Reply(replies, kWont, option);
      local = State::No;  // from WantYes: our WILL was refused, nothing to say
      break;
    case kWill:
      if (remote == State::Yes) break;
      if (remote == State::WantYes) {
        remote = State::Yes;
      } else if (RemoteSupported(option)) {
        remote = State::Yes;
        Reply(replies, kDo, option);
      } else {
        Reply(replies, kDont, option);
      }
      break;
    case kWont:
      if (remote == State::Yes) Reply(replies, kDont, option);
      remote = State::No;
      break;
    default:
      break;
  }
}

void CallerCodec::Receive(std::string_view in, std::string& keys, std::string& replies) {
  for (char ch : in) {
    const auto b = static_cast<uint8_t>(ch);
    if (telnet_) {
      switch (parse_) {
        case Parse::Data:
          if (b == kIac) {
            parse_ = Parse::Iac;
            continue;
          }
          break;  // a data byte, below
        case Parse::Iac:
          // Data is the default next state, which ends two-byte commands here; only the four
          // negotiation verbs and SB move on to another one.
          parse_ = Parse::Data;
          if (b == kIac) break;  // IAC IAC: the data byte FFh
          if (b == kDo || b == kDont || b == kWill || b == kWont) {
            verb_ = b;
            parse_ = Parse::Option;
          } else if (b == kSb) {
            parse_ = Parse::Sub;
          }
          continue;  // NOP, GA, AYT, IP and the rest: nothing to show
        case Parse::Option:
          parse_ = Parse::Data;
          Command(verb_, b, replies);
          continue;
        case Parse::Sub:
          if (b == kIac) parse_ = Parse::SubIac;
          continue;
        case Parse::SubIac:
          parse_ = b == kSe ? Parse::Data : Parse::Sub;  // IAC IAC inside is data of the sub
          continue;
      }
    }
    // The flag is cleared with the swallowed byte, so CR LF LF yields a CR and one LF. Telnet
    // commands never get this far, so one arriving between CR and LF does not break the pair.
    if (afterCr_ && (b == 0x00 || b == '\n')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = b == '\r';
    keys.push_back(static_cast<char>(b));
  }
}

void CallerCodec::Send(std::string_view out, std::string& wire) const {
  if (!telnet_) {
    wire.append(out);
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<uint8_t>(out[i]);
    wire.push_back(static_cast<char>(b));
    if (b == kIac) {
      wire.push_back(static_cast<char>(kIac));
    } else if (b == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) {
      // A CR at the end of the chunk counts as one without LF, because Send keeps nothing between
      // calls. A CR LF pair therefore has to come in one call to go out unchanged.
      wire.push_back('\0');
    }
  }
}

}  // namespace host::door
