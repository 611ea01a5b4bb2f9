// Application files sent to the board: arbitrary bytes under the name of each position. Whatever
// comes in, the reader either names one thing wrong on one line of text, or reads answers that
// the composer writes back as the very lines it read; and a file is accepted only when it is, byte
// for byte, what the program writes for those answers with the board's settings.
//
// Input: byte 0 picks the name (bits 0-2: one of the six positions' "QV" names, 6 and 7 a name the
// program never gives); the rest is the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/application_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool OneLine(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int pick = data[0] & 7;
  const std::string name =
      pick < app::kPositionCount
          ? app::ApplicationFileName("QV", static_cast<app::Position>(pick + 1))
          : std::string("QV-CODE.AP") + static_cast<char>('0' + pick);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const app::ApplicationReading reading = app::ReadApplication(bytes);
  if (!reading.content) {
    Check(OneLine(reading.error));
  } else {
    const app::Position p = reading.content->position;
    Check(p >= 1 && p <= app::kPositionCount);
    app::AnswerSlots written;
    for (size_t i = 0; i < written.size(); ++i) {
      written[i] = app::WrittenAnswer(reading.content->answers[i]);
    }
    const app::ApplicationText text = app::ComposeApplication(
        app::ApplicationTitleFrom(app::PositionTable(p).FormTitle), p, written, {});
    // Everything up to the upload instructions is what was read.
    std::string body;
    for (size_t i = 0; i + app::ClosingLines({}).size() < text.lines.size(); ++i) {
      body += text.lines[i] + "\r\n";
    }
    Check(bytes.substr(0, body.size()) == body);
  }

  const app::ApplicationCheck check = app::CheckApplicationFile(name, bytes, {});
  if (check.verdict == app::ApplicationVerdict::Accepted) {
    Check(reading.content.has_value() && pick < app::kPositionCount);
    app::AnswerSlots written;
    for (size_t i = 0; i < written.size(); ++i) {
      written[i] = app::WrittenAnswer(reading.content->answers[i]);
    }
    const app::Position p = reading.content->position;
    Check(app::ComposeApplication(app::ApplicationTitleFrom(app::PositionTable(p).FormTitle), p,
                                  written, {})
              .Bytes() == bytes);
  } else {
    Check(OneLine(check.reason));
  }
  return 0;
}
