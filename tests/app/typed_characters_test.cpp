// Every character 128..255 typed on every host (the terminal in UTF-8 and in CP437, the window's
// text input, a door caller on a socket and on standard I/O, a script's text), and on the hosts
// that decode Unicode also the glyphs CP437 shows for control codes, each run through the whole
// program in the main menu, a form field and the abbreviation box: none may act as a key. The key
// reader shares codes 128..255 with extended keys and mouse actions (C4h `─` is F10, C8h `╚` Up,
// 82h `é` Left), so a host that passed them on would save half-filled forms; U+266A `♪` passed on
// as 0Dh would be Enter. Extended keys pressed as keys still act on every host.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "host/door/telnet.h"
#include "host/headless/script.h"
#include "host/terminal/input_parser.h"
#include "host/window/window_input.h"
#include "pc/charset.h"
#include "pc/clock.h"
#include "pc/keyboard_map.h"
#include "pc/machine.h"

namespace app_test {
namespace {

using Keys = std::vector<pc::BiosKey>;

std::string Utf8Of(uint8_t cp437) {
  std::string s;
  pc::AppendUtf8(s, pc::Cp437ToUnicode(cp437));
  return s;
}

Keys ParserKeys(std::string_view bytes, host::terminal::Charset charset) {
  host::terminal::InputParser parser(charset);
  std::vector<host::terminal::InputEvent> events;
  parser.Feed(bytes, 0, events);
  parser.Expire(host::terminal::InputParser::kEscapeTimeout, events);
  Keys keys;
  for (const auto& e : events) {
    if (e.kind == host::terminal::InputEvent::Kind::Key) keys.push_back(e.key);
  }
  return keys;
}

// The caller's bytes through the door's connection codec, then the terminal parser as the door
// sets it up (raw CP437).
Keys DoorKeys(std::string_view wire, bool telnet) {
  host::door::CallerCodec codec(telnet);
  std::string typed, replies;
  codec.Receive(wire, typed, replies);
  return ParserKeys(typed, host::terminal::Charset::Cp437);
}

Keys WindowKeys(const std::function<void(host::window::WindowInput&)>& events) {
  pc::VirtualClock clock;
  auto machine = std::make_unique<pc::Machine>(clock);
  host::window::WindowInput input(*machine, true);
  events(input);
  Keys keys;
  while (auto k = machine->Keys().Pop()) keys.push_back(*k);
  return keys;
}

SDL_Event TextEvent(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  utf8.copy(e.text.text, sizeof e.text.text - 1);
  return e;
}

SDL_Event KeyEvent(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return e;
}

Keys ScriptKeys(std::string_view text) {
  const auto parsed = host::headless::ParseScript(text);
  EXPECT_EQ(parsed.error, "") << text;
  Keys keys;
  for (const auto& item : parsed.items) keys.push_back(item.key);
  return keys;
}

// One way of getting input to the program: what it delivers when the user types a CP437
// character, and when the user presses F10.
struct HostPath {
  const char* name;
  // Whether the host decodes Unicode: then the glyphs CP437 shows for control codes (U+266A for
  // 0Dh) are typed characters too, not Enter or Esc.
  bool unicode;
  std::function<Keys(uint8_t)> type;
  std::function<Keys()> pressF10;
};

std::vector<HostPath> HostPaths() {
  using host::terminal::Charset;
  const auto wireByte = [](uint8_t c) {
    return c == 0xFF ? std::string("\xFF\xFF") : std::string(1, static_cast<char>(c));
  };
  return {
      {"terminal UTF-8", true, [](uint8_t c) { return ParserKeys(Utf8Of(c), Charset::Utf8); },
       [] { return ParserKeys("\x1b[21~", Charset::Utf8); }},
      {"terminal CP437", false,
       [](uint8_t c) { return ParserKeys(std::string(1, static_cast<char>(c)), Charset::Cp437); },
       [] { return ParserKeys("\x1b[21~", Charset::Cp437); }},
      {"window text input", true,
       [](uint8_t c) {
         return WindowKeys([&](auto& input) { input.Handle(TextEvent(Utf8Of(c))); });
       },
       [] {
         return WindowKeys([](auto& input) {
           input.Handle(KeyEvent(SDL_SCANCODE_F10, true));
           input.Handle(KeyEvent(SDL_SCANCODE_F10, false));
         });
       }},
      {"door on a socket", false, [=](uint8_t c) { return DoorKeys(wireByte(c), true); },
       [] { return DoorKeys("\x1b[21~", true); }},
      {"door on standard I/O", false,
       [](uint8_t c) { return DoorKeys(std::string(1, static_cast<char>(c)), false); },
       [] { return DoorKeys("\x1b[21~", false); }},
      {"script text", true, [](uint8_t c) { return ScriptKeys(Utf8Of(c)); },
       [] { return ScriptKeys("<F10>"); }},
  };
}

// Where the keys are typed: a whole application around them, from the menu to the saved file.
struct Place {
  const char* name;
  const char* before;
  const char* after;
  const char* file;  // the one file the run saves when nothing acted
};

constexpr Place kPlaces[] = {
    // Enter takes the highlighted item, so a key that moved the highlight opens another form.
    {"main menu", "", "<Enter>cafe<F10>ab<Enter>x", "AB-REV.APP"},
    {"form field", "3ca", "fe<F10>ab<Enter>x", "AB-CODE.APP"},
    {"abbreviation box", "3cafe<F10>a", "b<Enter>x", "AB-CODE.APP"},
};

// What a run left: how it ended and every file with its bytes.
struct Result {
  int exitCode = -1;
  std::map<std::string, std::string> files;
  bool operator==(const Result&) const = default;
};

std::string Describe(const Result& r) {
  std::string s = "exit " + std::to_string(r.exitCode) + ";";
  for (const auto& [name, bytes] : r.files)
    s += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
  return s;
}

std::string Describe(const Keys& keys) {
  std::string s;
  for (const auto& k : keys) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02X/%02X", k.ascii, k.scan);
    s += buf;
  }
  return s.empty() ? " nothing" : s;
}

Result RunWith(const Place& place, const Keys& keys) {
  Script script(place.before);
  for (const auto& k : keys) script.Raw(k.ascii, k.scan);
  script.Add(place.after);
  Harness h;
  const Outcome out = h.Run(script);
  Result r;
  r.exitCode = out.exitCode;
  for (const auto& name : h.Files()) r.files[name] = *h.File(name);
  return r;
}

// Whole-program runs, one per distinct key sequence: the program sees only the keys.
class Runs {
 public:
  const Result& Get(const Place& place, const Keys& keys) {
    std::string id = place.name + Describe(keys);
    auto it = cache_.find(id);
    if (it == cache_.end()) it = cache_.emplace(id, RunWith(place, keys)).first;
    return it->second;
  }

 private:
  std::map<std::string, Result> cache_;
};

TEST(TypedCharacters, NoCharacterBeyondAsciiActsAsAKeyOnAnyHost) {
  Runs runs;
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    const Result expected = runs.Get(place, {});
    ASSERT_EQ(expected.exitCode, 0);
    ASSERT_EQ(expected.files.size(), 1u) << Describe(expected);
    ASSERT_TRUE(expected.files.count(place.file)) << Describe(expected);
    EXPECT_NE(expected.files.at(place.file).find("\"cafe\""), std::string::npos)
        << expected.files.at(place.file);
    for (const HostPath& path : HostPaths()) {
      for (int c = 1; c <= 0xFF; ++c) {
        if (c < 0x80 && !(path.unicode && (c < 0x20 || c == 0x7F))) continue;
        const Keys keys = path.type(static_cast<uint8_t>(c));
        const Result& got = runs.Get(place, keys);
        EXPECT_EQ(got, expected) << path.name << ": " << Utf8Of(static_cast<uint8_t>(c)) << " ("
                                 << Describe(Keys{{static_cast<uint8_t>(c), 0}}).substr(1, 2)
                                 << "h) gave" << Describe(keys) << ": " << Describe(got)
                                 << " instead of " << Describe(expected);
      }
    }
  }
}

TEST(TypedCharacters, F10PressedAsAKeyStillFinishesTheFormOnEveryHost) {
  // The same place as above with F10 in the middle of "cafe": the form is finished at "ca", so
  // the table's comparison would see a key that acted.
  const Place& field = kPlaces[1];
  Runs runs;
  const Result typedThrough = runs.Get(field, {});
  for (const HostPath& path : HostPaths()) {
    SCOPED_TRACE(path.name);
    const Keys keys = path.pressF10();
    EXPECT_EQ(keys, (Keys{{0, 0x44}})) << Describe(keys);
    EXPECT_NE(runs.Get(field, keys), typedThrough);
  }
}

}  // namespace
}  // namespace app_test
