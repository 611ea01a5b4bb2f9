// Application files read back into their position and answers, and the check of a file sent to
// the board: exactly what the composer writes for the answers read, with the board's settings.

#include "app/application_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_directory.h"

namespace {

using app::ApplicationVerdict;

// A missing file is recorded as a failure, but the test goes on with an empty string. ADD_FAILURE
// is used because the fatal ASSERT macros can only stand in functions that return void.
std::string Golden(const std::string& name) {
  auto bytes = test_support::ReadFile(std::string(APP_GOLDEN_DIR) + "/" + name);
  if (!bytes) ADD_FAILURE() << "no golden file " << name;
  return bytes.value_or("");
}

// The file the program writes for `answers` (as typed) of position `p`.
std::string Composed(app::Position p, const app::AnswerSlots& answers,
                     const app::Settings& board = {}) {
  app::AnswerSlots written;
  // ComposeApplication is given answers already in their written form, so every slot, the empty
  // ones included, goes through WrittenAnswer first.
  for (size_t i = 0; i < written.size(); ++i) written[i] = app::WrittenAnswer(answers[i]);
  return app::ComposeApplication(app::ApplicationTitleFrom(app::PositionTable(p).FormTitle), p,
                                 written, board)
      .Bytes();
}

// Changes only the first occurrence of `from`. If it is not there the test fails, so a case built
// on text that has changed cannot pass unnoticed.
std::string Replace(std::string bytes, std::string_view from, std::string_view to) {
  const size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

// A round trip: the bytes are read into position and answers, and composing those again must give
// the same bytes, so the reader may lose nothing. Composed and the check both run with default
// settings, so the golden files have to be the default board's.
TEST(ApplicationReader, EveryGoldenFileIsAcceptedUnderItsNameAndReadsBackToItsBytes) {
  for (const char* name : {"A!-CODE.APP", "A!-REV.APP", "AB-COUR.APP", "ABC-CODE.APP",
                           "ASS-DIST.APP", "QV-PPE.APP", "Z!-ART.APP"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Golden(name);
    const app::ApplicationReading reading = app::ReadApplication(bytes);
    ASSERT_TRUE(reading.content) << reading.error;
    EXPECT_EQ(app::PositionOfFileName(name), reading.content->position);
    EXPECT_EQ(Composed(reading.content->position, reading.content->answers), bytes);
    const app::ApplicationCheck check = app::CheckApplicationFile(name, bytes, {});
    EXPECT_EQ(check.verdict, ApplicationVerdict::Accepted) << check.reason;
  }
}

TEST(ApplicationReader, AnswersAtTheEdgesOfTheirWrittenFormReadBackAsTyped) {
  // Slots count from 0. Those not set here stay empty, and comparing the whole array below checks
  // that they read back empty too.
  app::AnswerSlots answers;
  answers[0] = "Null \"Ptr\" Pointer";            // quotes inside
  answers[2] = "17";                              // the age, a number
  answers[3] = "\"";                              // a lone quote
  answers[4] = "*nothing entered by applicant*";  // typed, so written in quotes
  answers[9] = std::string(57, 'x');              // a full field
  answers[14] = std::string(75, 'y') + "z";       // 76: written without its closing quote
  const std::string bytes = Composed(3, answers);
  const app::ApplicationReading reading = app::ReadApplication(bytes);
  ASSERT_TRUE(reading.content) << reading.error;
  EXPECT_EQ(reading.content->position, 3);
  EXPECT_EQ(reading.content->answers, answers);
  EXPECT_EQ(app::CheckApplicationFile("NP-CODE.APP", bytes, {}).verdict,
            ApplicationVerdict::Accepted);

  // 75 characters and a closing quote, or 76 ending in a quote: the same file, accepted either
  // way.
  app::AnswerSlots quoted;
  // The file then holds an opening quote, 75 letters and a last quote that may be typed or
  // closing. The two cannot be told apart, so only the verdict is checked, not the answers.
  quoted[14] = std::string(75, 'q') + "\"";
  EXPECT_EQ(app::CheckApplicationFile("Q!-CODE.APP", Composed(3, quoted), {}).verdict,
            ApplicationVerdict::Accepted);
}

TEST(ApplicationReader, NamesThatTheProgramGivesAndNoOthers) {
  struct Case {
    const char* name;
    std::optional<app::Position> position;
  };
  // An empty `{}` means that no position may be found. The accepted names have two or three
  // capitals, or one capital and '!', before the dash; the ending gives the number.
  const Case cases[] = {
      {"AB-REV.APP", 1},      {"AB-COUR.APP", 2},   {"ABC-CODE.APP", 3},
      {"A!-ART.APP", 4},      {"QV-PPE.APP", 5},    {"ASS-DIST.APP", 6},
      {"ab-CODE.APP", {}},    // the program upper-cases the abbreviation
      {"A-CODE.APP", {}},     // one letter always gets its '!'
      {"ABCD-CODE.APP", {}},  // the field has three places
      {"!A-CODE.APP", {}},    {"A!B-CODE.APP", {}}, {"A1-CODE.APP", {}},
      {"AB-CODE.AP1", {}},  // an alternate name is the board's to give, not the sender's
      {"AB-CODE.app", {}},    {"AB-CODES.APP", {}}, {"AB-CODE.APP.EXE", {}},
      {"../AB-CODE.APP", {}}, {"AB/-CODE.APP", {}}, {"", {}},
      {"-CODE.APP", {}},      {"AB-CODE", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::PositionOfFileName(c.name), c.position) << c.name;
  }
  // The length is given so that the NUL stays in the name: 11 visible characters and the NUL make
  // 12. Without it the string would be plain AB-CODE.APP.
  EXPECT_EQ(app::PositionOfFileName(std::string("AB-CODE.APP\0", 12)), std::nullopt);
}

TEST(ApplicationReader, RefusesWhatTheProgramWouldNotWrite) {
  const std::string good = Golden("ABC-CODE.APP");
  // The unchanged file must pass first; otherwise the cases below could be refused for something
  // other than the change each one makes.
  ASSERT_EQ(app::CheckApplicationFile("ABC-CODE.APP", good, {}).verdict,
            ApplicationVerdict::Accepted);
  std::string lf;
  for (char c : good) {
    if (c != '\r') lf += c;
  }
  app::Settings otherBoard;
  otherBoard.BoardName = "Elsewhere";
  // Each of these sets breaks one rule in one slot: 44 characters where 43 fit, a letter in the
  // age, a tab. Composed writes them all the same, so the refusal has to come from the check.
  app::AnswerSlots tooLong;
  tooLong[0] = std::string(44, 'h');  // the handle's field takes 43
  app::AnswerSlots age;
  age[2] = "1x";
  app::AnswerSlots control;
  control[1] = "Tab\there";

  struct Case {
    const char* what;
    std::string name, bytes;
    ApplicationVerdict verdict;
  };
  // NotAnApplication is for a file whose lines or answers do not read; OtherBoard is for one that
  // reads but differs from what the default settings give. So instructions cut short or a line
  // added give OtherBoard, while a missing last line end (2 bytes, CR and LF) gives
  // NotAnApplication. The \x7F literal is split because the E after it is a hex digit and would be
  // taken into the escape.
  const Case cases[] = {
      {"a name for another position", "ABC-REV.APP", good, ApplicationVerdict::BadName},
      {"a name the program never gives", "abc-CODE.APP", good, ApplicationVerdict::BadName},
      {"empty", "ABC-CODE.APP", "", ApplicationVerdict::NotAnApplication},
      {"bytes of something else", "ABC-CODE.APP",
       "\x7F"
       "ELF\x02\x01\x01",
       ApplicationVerdict::NotAnApplication},
      {"LF line ends", "ABC-CODE.APP", lf, ApplicationVerdict::NotAnApplication},
      {"the last line end missing", "ABC-CODE.APP", good.substr(0, good.size() - 2),
       ApplicationVerdict::NotAnApplication},
      {"cut inside the answers", "ABC-CODE.APP", good.substr(0, good.size() / 2),
       ApplicationVerdict::NotAnApplication},
      {"a label changed", "ABC-CODE.APP", Replace(good, "REAL NAME", "REAL-NAME"),
       ApplicationVerdict::NotAnApplication},
      {"an answer line without its lead", "ABC-CODE.APP",
       Replace(good, "\xC0\xC4\"Null Pointer\"", "  \"Null Pointer\""),
       ApplicationVerdict::NotAnApplication},
      {"an answer without its quotes", "ABC-CODE.APP",
       Replace(good, "\"Null Pointer\"", "Null Pointer"), ApplicationVerdict::NotAnApplication},
      {"an empty answer in quotes", "ABC-CODE.APP", Replace(good, "\"Null Pointer\"", "\"\""),
       ApplicationVerdict::NotAnApplication},
      {"an answer longer than its field", "ABC-CODE.APP", Composed(3, tooLong),
       ApplicationVerdict::NotAnApplication},
      {"an age that is not a number", "ABC-CODE.APP", Composed(3, age),
       ApplicationVerdict::NotAnApplication},
      {"a control character in an answer", "ABC-CODE.APP", Composed(3, control),
       ApplicationVerdict::NotAnApplication},
      {"CP437 art in an answer", "ABC-CODE.APP",
       Replace(good, "\"Null Pointer\"", "\"Null \xDB Pointer\""),
       ApplicationVerdict::NotAnApplication},
      {"another board's settings", "ABC-CODE.APP", Composed(3, {}, otherBoard),
       ApplicationVerdict::OtherBoard},
      {"the upload instructions cut short", "ABC-CODE.APP",
       good.substr(0, good.rfind("Please make sure")), ApplicationVerdict::OtherBoard},
      {"a line added at the end", "ABC-CODE.APP", good + "P.S. hi\r\n",
       ApplicationVerdict::OtherBoard},
  };
  for (const Case& c : cases) {
    const app::ApplicationCheck check = app::CheckApplicationFile(c.name, c.bytes, {});
    EXPECT_EQ(check.verdict, c.verdict) << c.what << ": " << check.reason;
    EXPECT_FALSE(check.reason.empty()) << c.what;
    EXPECT_EQ(check.reason.find('\n'), std::string::npos) << c.what;
    // The reason names lines, never what the applicant typed.
    EXPECT_EQ(check.reason.find("Null"), std::string::npos) << c.what;
  }
}

}  // namespace
