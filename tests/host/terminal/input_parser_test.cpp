// Terminal input to BIOS keys: tables of byte streams and the keys they must give, fed whole, byte
// by byte, and split by time around the Esc timeout.

#include "host/terminal/input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::terminal::Charset;
using host::terminal::InputEvent;
using host::terminal::InputParser;

// Drives InputParser with byte strings and compares what comes out as text. Describe turns parsed
// events and expected keys into the same compact notation, so a mismatch prints readably.
// ParseWhole and ParseBytewise each start a new parser, feed it at time 0 and then let the timeout
// pass, while the timing tests call Feed, Expire and Deadline themselves. Times are plain numbers
// passed in, so no test has to sleep.
constexpr pc::Nanos kMs = pc::kMillisecond;

// An unknown name is reported as a failure, and the default key returned in its place keeps the
// empty optional from being dereferenced. The key table calls this during static initialisation,
// before a test body runs.
pc::BiosKey Named(std::string_view name) {
  auto key = pc::KeyByName(name);
  EXPECT_TRUE(key.has_value()) << name;
  return key.value_or(pc::BiosKey{});
}

// The character must have a key, since the optional is dereferenced without a check.
pc::BiosKey Char(uint8_t c) { return *pc::KeyForCharacter(c); }

// Each event ends in a space, so descriptions join up without separators and an empty list gives
// an empty string. Some tests below compare against literal text such as "suspend 1A/2C ", so a
// change of format must be made there too.
std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  for (const auto& e : events) {
    char buffer[64];
    // Every kind needs a case that fills the buffer: it has no initial value and is appended after
    // the switch.
    switch (e.kind) {
      case InputEvent::Kind::Key:
        snprintf(buffer, sizeof buffer, "key %02X/%02X ", e.key.ascii, e.key.scan);
        break;
      case InputEvent::Kind::Mouse:
        snprintf(buffer, sizeof buffer, "mouse %d,%d b%d w%d ", e.mouse.column, e.mouse.row,
                 e.mouse.buttons, e.mouse.wheel);
        break;
      case InputEvent::Kind::KeyboardProtocol:
        snprintf(buffer, sizeof buffer, "kitty %d ", e.value);
        break;
      case InputEvent::Kind::DeviceAttributes:
        snprintf(buffer, sizeof buffer, "DA ");
        break;
      case InputEvent::Kind::Suspend:
        snprintf(buffer, sizeof buffer, "suspend %02X/%02X ", e.key.ascii, e.key.scan);
        break;
    }
    s += buffer;
  }
  return s;
}

// Sets only the key and relies on a new InputEvent having Kind::Key.
std::vector<InputEvent> Keys(std::initializer_list<pc::BiosKey> keys) {
  std::vector<InputEvent> v;
  for (auto k : keys) {
    InputEvent e;
    e.key = k;
    v.push_back(e);
  }
  return v;
}

// The whole stream at once, then one byte at a time (within the Esc timeout), then the timeout.
std::vector<InputEvent> ParseWhole(std::string_view bytes, Charset charset = Charset::Utf8) {
  InputParser p(charset);
  std::vector<InputEvent> out;
  p.Feed(bytes, 0, out);
  // At 1000 ms any pending Esc is long past its timeout, so a stream that ends in a lone Esc still
  // yields that key.
  p.Expire(1000 * kMs, out);
  return out;
}

std::vector<InputEvent> ParseBytewise(std::string_view bytes, Charset charset = Charset::Utf8) {
  InputParser p(charset);
  std::vector<InputEvent> out;
  // The explicit length of 1 lets a zero byte through. The view points at the loop variable, so it
  // is valid only during the call. Every byte arrives at time 0, so no gap can look like a
  // timeout.
  for (char c : bytes) p.Feed(std::string_view(&c, 1), 0, out);
  p.Expire(1000 * kMs, out);
  return out;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string so that a stream can hold a zero byte, and an empty key list means
// the stream must type nothing.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<pc::BiosKey> keys;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheKeys) {
  const KeyCase& c = GetParam();
  std::vector<InputEvent> want;
  // Keys takes an initializer list, which cannot be made from a vector, so the keys are wrapped
  // one at a time.
  for (auto k : c.keys) want.push_back(Keys({k})[0]);
  const auto whole = ParseWhole(c.bytes);
  const auto bytewise = ParseBytewise(c.bytes);
  EXPECT_EQ(Describe(whole), Describe(want)) << "whole";
  EXPECT_EQ(Describe(bytewise), Describe(want)) << "byte by byte";
}

const KeyCase kKeyCases[] = {
    // Plain bytes.
    {"Letters", "aZ", {Char('a'), Char('Z')}},
    {"Digits", "16", {Char('1'), Char('6')}},
    {"Enter", "\r", {Named("Enter")}},
    {"BackspaceAsDel", "\x7f", {Named("Backspace")}},
    {"BackspaceAsCtrlH", "\x08", {Named("Backspace")}},
    {"Tab", "\t", {Named("Tab")}},
    {"CtrlS", "\x13", {Named("Ctrl-S")}},
    {"CtrlQ", "\x11", {Named("Ctrl-Q")}},
    {"CtrlC", "\x03", {Named("Ctrl-C")}},
    {"CtrlAt", std::string("\0", 1), {pc::BiosKey{0, 0x03}}},
    {"Space", " ", {Named("Space")}},
    // xterm cursor and editing keys, normal and application mode.
    {"Up", "\x1b[A", {Named("Up")}},
    {"DownSs3", "\x1bOB", {Named("Down")}},
    {"RightLeft", "\x1b[C\x1b[D", {Named("Right"), Named("Left")}},
    {"HomeEnd", "\x1b[H\x1b[F", {Named("Home"), Named("End")}},
    {"HomeEndSs3", "\x1bOH\x1bOF", {Named("Home"), Named("End")}},
    {"HomeEndTilde",
     "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {Named("Home"), Named("End"), Named("Home"), Named("End")}},
    {"InsDel", "\x1b[2~\x1b[3~", {Named("Ins"), Named("Del")}},
    {"Pages", "\x1b[5~\x1b[6~", {Named("PgUp"), Named("PgDn")}},
    {"ShiftTab", "\x1b[Z", {Named("Shift-Tab")}},
    // Modifiers.
    {"CtrlLeft", "\x1b[1;5D", {Named("Ctrl-Left")}},
    {"CtrlRight", "\x1b[1;5C", {Named("Ctrl-Right")}},
    {"AltUp", "\x1b[1;3A", {Named("Alt-Up")}},
    {"CtrlHome", "\x1b[1;5H", {Named("Ctrl-Home")}},
    {"CtrlPgDn", "\x1b[6;5~", {Named("Ctrl-PgDn")}},
    // Function keys.
    {"F1toF4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Named("F1"), Named("F2"), Named("F3"), Named("F4")}},
    {"F1F4Csi", "\x1b[11~\x1b[14~", {Named("F1"), Named("F4")}},
    {"F5toF12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {Named("F5"), Named("F6"), Named("F7"), Named("F8"), Named("F9"), Named("F10"), Named("F11"),
      Named("F12")}},
    {"LinuxConsoleF1toF5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {Named("F1"), Named("F2"), Named("F3"), Named("F4"), Named("F5")}},
    {"LinuxConsoleUnknownSkipped", "\x1b[[Zq", {Char('q')}},
    {"ShiftF1", "\x1b[1;2P", {Named("Shift-F1")}},
    {"ShiftF3", "\x1b[1;2R", {Named("Shift-F3")}},
    {"CtrlF10", "\x1b[21;5~", {Named("Ctrl-F10")}},
    {"AltF10", "\x1b[21;3~", {Named("Alt-F10")}},
    // Alt as an Esc prefix.
    {"AltD",
     "\x1b"
     "d",
     {Named("Alt-D")}},
    {"AltShiftD",
     "\x1b"
     "D",
     {Named("Alt-D")}},
    {"Alt1",
     "\x1b"
     "1",
     {Named("Alt-1")}},
    {"AltBackspace", "\x1b\x7f", {pc::BiosKey{0, 0x0E}}},
    // kitty keyboard protocol.
    {"KittyEsc", "\x1b[27u", {Named("Esc")}},
    {"KittyCtrlS", "\x1b[115;5u", {Named("Ctrl-S")}},
    {"KittyCtrlShiftS", "\x1b[115;6u", {Named("Ctrl-S")}},
    {"KittyAltX", "\x1b[120;3u", {Named("Alt-X")}},
    {"KittyShiftA", "\x1b[97;2u", {Char('A')}},
    {"KittyShiftEnter", "\x1b[13;2u", {Named("Enter")}},
    {"KittyCtrlEnter", "\x1b[13;5u", {pc::BiosKey{0x0A, 0x1C}}},
    {"KittyReleaseIgnored", "\x1b[97;1:3u", {}},
    {"KittyKeypadEnter", "\x1b[57414u", {pc::BiosKey{0x0D, 0x1C}}},
    {"KittyModifierAloneIgnored", "\x1b[57441;2u", {}},
    // xterm modifyOtherKeys.
    {"ModifyOtherKeysCtrlS", "\x1b[27;5;115~", {Named("Ctrl-S")}},
    // Only ASCII is typed: the rest would be read as extended keys (C4h as F10).
    {"AccentedLettersDropped",
     "\xc3\xa9\xc3\x84"
     "a",
     {Char('a')}},
    {"BoxAndShadeDropped",
     "\xe2\x96\x91\xe2\x94\x80"
     "b",
     {Char('b')}},
    {"ControlGlyphsDropped",
     "\xe2\x86\x90\xe2\x99\xaa"
     "c",
     {Char('c')}},  // Esc, Enter
    {"NotInCp437",
     "\xe2\x82\xac"
     "a",
     {Char('a')}},
    {"BrokenUtf8Dropped",
     "\xc3"
     "a",
     {Char('a')}},
    {"StrayContinuationDropped",
     "\xa9"
     "b",
     {Char('b')}},
    {"InvalidLeadDropped",
     "\xff\xc0\x80"
     "c",
     {Char('c')}},
    // Terminal reports are not keys.
    {"OscReplySkipped", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {Char('x')}},
    {"OscBelSkipped", "\x1b]10;rgb:ffff/ffff/ffff\x07y", {Char('y')}},
    {"UnknownCsiSkipped", "\x1b[99~z", {Char('z')}},
    {"OverlongCsiSkipped", "\x1b[" + std::string(200, '1') + "Aq", {Char('q')}},
};

INSTANTIATE_TEST_SUITE_P(Streams, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(InputParser, LoneEscIsAKeyOnlyAfterTheTimeout) {
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b", 0, out);
  // The Esc came at time 0, so the deadline equals the timeout itself. One unit earlier nothing
  // may come out; exactly on it the key must.
  EXPECT_EQ(p.Deadline(), InputParser::kEscapeTimeout);
  p.Expire(InputParser::kEscapeTimeout - 1, out);
  EXPECT_TRUE(out.empty());
  p.Expire(InputParser::kEscapeTimeout, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Named("Esc")})));
  // With nothing pending there is no time to wake up for.
  EXPECT_EQ(p.Deadline(), pc::kForever);
}

TEST(InputParser, SequenceSplitAcrossReadsWithinTheTimeout) {
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b", 0, out);
  p.Feed("[", 10 * kMs, out);
  p.Feed("A", 20 * kMs, out);
  // No Expire is called: the key must be there as soon as the final byte arrives.
  EXPECT_EQ(Describe(out), Describe(Keys({Named("Up")})));
}

TEST(InputParser, EscThenALaterLetterIsTwoKeys) {
  // A read that comes after the timeout resolves the pending Esc first.
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b", 0, out);
  // There is no Expire in between, so Feed itself must compare its time with the pending deadline.
  // Without that, Esc and x would join into Alt-X.
  p.Feed("x", 60 * kMs, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Named("Esc"), Char('x')})));
}

// The second Esc settles the first as a key and stays pending itself. The "[B" 5 ms later then
// completes it into Down, and since the list is not cleared, the second check sees both keys.
TEST(InputParser, EscEscIsEscThenAPendingEsc) {
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b\x1b", 0, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Named("Esc")})));
  p.Feed("[B", 5 * kMs, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Named("Esc"), Named("Down")})));
}

// The unfinished sequence must be discarded at the timeout. If it were kept, k would be taken as
// its final byte and lost.
TEST(InputParser, HalfASequenceThatTimesOutTypesNothing) {
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b[1;", 0, out);
  p.Expire(InputParser::kEscapeTimeout, out);
  p.Feed("k", InputParser::kEscapeTimeout + kMs, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Char('k')})));
}

// Bytes from 80h up are dropped in this charset as well, while control codes still type their Ctrl
// keys.
TEST(InputParser, RawCp437InputTypesOnlyAscii) {
  EXPECT_EQ(Describe(ParseWhole("\x82\xc4\xb0"
                                "a\x01",
                                Charset::Cp437)),
            Describe(Keys({Char('a'), Named("Ctrl-A")})));
}

// In a report, M is a press or motion and m a release; 32 is added for motion and 64 marks the
// wheel, so 35 is 32+3, motion with no button. The expected b value is a mask of the buttons held,
// left 1 and right 2: it goes 1, then 3 with both down, then 2 once the left is released. Wheel up
// gives -1 and wheel down 1.
TEST(InputParser, SgrMouseTracksButtonsAndPosition) {
  const auto events = ParseWhole(
      "\x1b[<35;10;5M"    // motion, no button
      "\x1b[<0;11;5M"     // left down
      "\x1b[<32;12;6M"    // drag with left
      "\x1b[<2;12;6M"     // right down too
      "\x1b[<0;12;6m"     // left up
      "\x1b[<2;12;6m"     // right up
      "\x1b[<64;12;6M"    // wheel up
      "\x1b[<65;12;6M");  // wheel down
  EXPECT_EQ(Describe(events),
            "mouse 10,5 b0 w0 mouse 11,5 b1 w0 mouse 12,6 b1 w0 mouse 12,6 b3 w0 "
            "mouse 12,6 b2 w0 mouse 12,6 b0 w0 mouse 12,6 b0 w-1 mouse 12,6 b0 w1 ");
}

TEST(InputParser, X10MouseReports) {
  // CSI M, then button + 32, column + 32, row + 32.
  EXPECT_EQ(Describe(ParseWhole("\x1b[M !\"\x1b[M#!\"")), "mouse 1,2 b1 w0 mouse 1,2 b0 w0 ");
}

TEST(InputParser, CtrlZIsTheSuspendKeyInEveryEncoding) {
  // The event carries Ctrl-Z as a key too, for hosts without job control.
  const std::string suspend = "suspend 1A/2C ";
  // Shift makes no difference (modifier 6 is 1+4+1), but Alt does: 7 is 1+2+4 and gives an
  // ordinary key. In "5:3" the 3 after the colon is the release event. An Esc directly before the
  // byte comes out as its own key first.
  const struct {
    const char* name;
    std::string bytes;
    Charset charset;
    std::string want;
  } cases[] = {
      {"plain byte", "\x1a", Charset::Utf8, suspend},
      {"raw CP437 byte", "\x1a", Charset::Cp437, suspend},
      {"kitty", "\x1b[122;5u", Charset::Utf8, suspend},
      {"kitty with shift", "\x1b[122;6u", Charset::Utf8, suspend},
      {"modifyOtherKeys", "\x1b[27;5;122~", Charset::Utf8, suspend},
      {"after a lone Esc", "\x1b\x1a", Charset::Utf8, "key 1B/01 " + suspend},
      {"between letters",
       "a\x1a"
       "b",
       Charset::Utf8, "key 61/1E " + suspend + "key 62/30 "},
      // Ctrl-Alt-Z and a released Ctrl-Z are not the suspend key.
      {"kitty Ctrl-Alt-Z", "\x1b[122;7u", Charset::Utf8, "key 00/2C "},
      {"kitty release", "\x1b[122;5:3u", Charset::Utf8, ""},
      {"Ctrl-Y", "\x19", Charset::Utf8, "key 19/15 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Describe(ParseWhole(c.bytes, c.charset)), c.want) << c.name;
    EXPECT_EQ(Describe(ParseBytewise(c.bytes, c.charset)), c.want) << c.name;
  }
}

// The question mark sets these replies apart from keys: "[27u" is Esc, but "[?1u" reports keyboard
// protocol flags of 1. A device attributes reply gives one event however many parameters it lists.
TEST(InputParser, TerminalAnswers) {
  EXPECT_EQ(Describe(ParseWhole("\x1b[?1u\x1b[?62;22c")), "kitty 1 DA ");
  EXPECT_EQ(Describe(ParseWhole("\x1b[?64;1;2;6;9;15;18;21;22c")), "DA ");
}

// Inside a bracketed paste only text is typed: printable ASCII, and each line end (CR, LF or CR
// LF) as one Enter. Control characters (Ctrl-Z above all: it would suspend the program and hand
// the rest of the paste to the shell), escape sequences and bytes 80h-FFh are dropped, in either
// charset, whole or byte by byte; after the end marker keys are keys again.
TEST(InputParser, PastedTextIsTypedAsTextOnly) {
  using namespace std::string_literals;
  const std::string enter = "key 0D/1C ";
  const std::string suspend = "suspend 1A/2C ";
  const auto text = [](std::string_view chars) {
    std::string s;
    for (char c : chars)
      s += Describe(Keys({c == ' ' ? Named("Space") : Char(static_cast<uint8_t>(c))}));
    return s;
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"text", "\x1b[200~ab c\x1b[201~", text("ab c")},
      {"a paste that would reach the shell", "\x1b[200~\x1a\recho X\r\x1b[201~",
       enter + text("echo X") + enter},
      {"line ends: CR LF, LF, CR, and CR CR", "\x1b[200~a\r\nb\nc\rd\r\r\x1b[201~",
       text("a") + enter + text("b") + enter + text("c") + enter + text("d") + enter + enter},
      {"LF LF is two lines", "\x1b[200~\n\n\x1b[201~", enter + enter},
      {"control characters dropped", "\x1b[200~x\x1a\x13\x03\t\x7f\x08\x00y\x1b[201~"s, text("xy")},
      {"escape sequences dropped whole", "\x1b[200~a\x1b[21~b\x1bOPc\x1b[1;5Ad\x1bxe\x1b[201~",
       text("abcde")},
      {"ESC ESC and a sequence", "\x1b[200~\x1b\x1b[Af\x1b[201~", text("f")},
      {"bytes 80h-FFh dropped", "\x1b[200~\xe2\x94\x80\xc3\xa9q\xff\x1b[201~", text("q")},
      {"keys again after the end", "\x1b[200~a\x1b[201~\x1a\x1b[21~",
       text("a") + suspend + Describe(Keys({Named("F10")}))},
      {"an end marker with more parameters is not one", "\x1b[200~a\x1b[201;2~b\x1b[201~c",
       text("abc")},
      {"two pastes", "\x1b[200~a\x1b[201~b\x1b[200~\x1a\x1b[201~", text("ab")},
  };
  for (const auto& c : cases) {
    for (Charset charset : {Charset::Utf8, Charset::Cp437}) {
      SCOPED_TRACE(charset == Charset::Utf8 ? "utf8" : "cp437");
      EXPECT_EQ(Describe(ParseWhole(c.bytes, charset)), c.want) << c.name;
      EXPECT_EQ(Describe(ParseBytewise(c.bytes, charset)), c.want) << c.name;
    }
  }
}

TEST(InputParser, APasteCutOffBeforeItsEndIsOverAfterTheTimeout) {
  InputParser p;
  std::vector<InputEvent> out;
  p.Feed("\x1b[200~a", 0, out);
  p.Feed("b\x1a", 900 * kMs, out);  // slow, but still the paste
  EXPECT_EQ(p.Deadline(), 900 * kMs + InputParser::kPasteTimeout);
  p.Expire(900 * kMs + InputParser::kPasteTimeout, out);
  EXPECT_EQ(p.Deadline(), pc::kForever);
  p.Feed("\x1a", 2000 * kMs, out);
  EXPECT_EQ(Describe(out), Describe(Keys({Char('a'), Char('b')})) + "suspend 1A/2C ");
}

// The machine the door shares, on its own: the markers are its to see, the text after the end
// marker is not its to type.
TEST(BracketedPaste, EndsAtItsEndMarkerOnly) {
  host::terminal::BracketedPaste paste;
  using Kind = host::terminal::PastedByte::Kind;
  const auto feed = [&](std::string_view bytes) {
    std::string got;
    for (char c : bytes) {
      const host::terminal::PastedByte b = paste.Feed(static_cast<uint8_t>(c));
      if (b.kind == Kind::Character) got += b.character;
      if (b.kind == Kind::Enter) got += "<Enter>";
      if (b.kind == Kind::End) got += "<End>";
    }
    return got;
  };
  EXPECT_EQ(feed("ab"), "") << "nothing before a start";
  paste.Start();
  EXPECT_TRUE(paste.Active());
  EXPECT_EQ(feed("a\r\nb\x1b[201~c"), "a<Enter>b<End>");
  EXPECT_FALSE(paste.Active());
  paste.Start();
  EXPECT_EQ(feed("\r"), "<Enter>");
  paste.Abandon();
  paste.Start();
  EXPECT_EQ(feed("\nx"), "<Enter>x") << "a new paste does not remember the last one's CR";
}

// Where the program throws away what was typed ahead (the closing box empties the keyboard before
// it asks), an Esc still held to see whether a sequence follows was typed ahead too: whatever it
// turns out to be goes with the rest. What comes after is typed as usual.
TEST(InputParser, WhatIsPendingAtADiscardIsDiscarded) {
  const struct {
    const char* name;
    std::string before, after;
    std::string want;
  } cases[] = {
      {"Enter and a lone Esc typed together", "\r\x1b", "", Describe(Keys({Named("Enter")}))},
      {"a lone Esc, then a key", "\x1b", "b", Describe(Keys({Char('b')}))},
      {"half a sequence completed later", "\x1b[", "Ac", Describe(Keys({Char('c')}))},
      {"nothing pending", "a", "\x1b", Describe(Keys({Char('a'), Named("Esc")}))},
  };
  for (const auto& c : cases) {
    InputParser p;
    std::vector<InputEvent> out;
    p.Feed(c.before, 0, out);
    p.DiscardPending();
    p.Feed(c.after, 10 * kMs, out);
    p.Expire(1000 * kMs, out);
    EXPECT_EQ(Describe(out), c.want) << c.name;
  }
}

}  // namespace
