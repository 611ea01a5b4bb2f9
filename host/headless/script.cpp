/*
 * Turns script text into the list of input items that a headless run plays back. ParseScript walks
 * the text once: comment lines and line breaks yield nothing, a name in angle brackets goes to
 * ReadNamed, and other characters become key presses through the keyboard map. The first error
 * ends the parse, so a result holds either a message with its line number or the items, not both.
 */
#include "host/headless/script.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>

#include "pc/charset.h"

namespace host::headless {

namespace {

std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The whole word must be a number that fits an int: "-1" reads, while "+1", "3x" and an
// overflowing value are refused. On failure `out` may already have been written, so callers must
// not use it.
bool ParseInt(std::string_view s, int& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    // Nothing is added when the text ends in blanks, so an empty or blank `s` gives no words. The
    // views point into the caller's text.
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed bytes decode as themselves.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // The byte is read before the call because the call takes `i` by reference and may move it.
  const auto b = static_cast<unsigned char>(s[i]);
  return pc::DecodeUtf8(s, i).value_or(b);
}

// The item named inside a script's angle brackets, `inner` (a key, a pause, a mouse action, a
// dump) into `item`; the error's text when it names none.
std::optional<std::string> ReadNamed(std::string_view inner, ScriptItem& item) {
  const auto words = Words(inner);
  if (words.empty()) return std::string("empty <>");
  const std::string head = Lower(words[0]);
  if (head == "lt" && words.size() == 1) {
    item.key = *pc::KeyForCharacter('<');
  } else if ((head == "pause" || head == "wait") && words.size() == 2) {
    // Read as a signed int so that "-5" parses and is refused by the check below instead of
    // wrapping round in the unsigned field.
    int ms = 0;
    if (!ParseInt(words[1], ms) || ms < 0) return std::string("<Pause N> takes milliseconds");
    item.kind = ScriptItem::Kind::Pause;
    item.milliseconds = static_cast<uint32_t>(ms);
  } else if (head == "mouse" && words.size() == 3) {
    item.kind = ScriptItem::Kind::MouseMove;
    if (!ParseInt(words[1], item.columns) || !ParseInt(words[2], item.rows)) {
      return std::string("<Mouse COLUMNS ROWS> takes two whole numbers");
    }
  } else if ((head == "mousedown" || head == "mouseup") && words.size() == 2) {
    item.kind = ScriptItem::Kind::MouseButton;
    item.pressed = head == "mousedown";
    const std::string b = Lower(words[1]);
    // One bit for each button, as ScriptItem lays them out; 0 stands for a word that names no
    // button and is refused on the next line.
    item.button = b == "left" ? 1 : b == "right" ? 2 : b == "middle" ? 4 : 0;
    if (!item.button) return std::string("mouse buttons are left, right and middle");
  } else if (head == "dump" && words.size() <= 2) {
    item.kind = ScriptItem::Kind::Dump;
    if (words.size() == 2) {
      if (Lower(words[1]) != "attr") return std::string("<Dump> takes only 'attr'");
      item.attributes = true;
    }
  } else if (words.size() == 1) {
    // A known word with the wrong number of arguments also ends up here or in the branch below:
    // "<Pause>" is looked up as a key name, "<Pause 1 2>" cannot be read.
    auto key = pc::KeyByName(words[0]);
    if (!key) return "unknown key <" + std::string(inner) + ">";
    item.key = *key;
  } else {
    return "cannot read <" + std::string(inner) + ">";
  }
  return std::nullopt;
}

}  // namespace

ScriptParse ParseScript(std::string_view text) {
  ScriptParse out;
  int line = 1;
  // Captures by reference, so the message has the line reached at the time of the call. Items
  // parsed so far are dropped, which keeps a caller from typing half a script.
  auto fail = [&](std::string what) {
    std::ostringstream m;
    m << "script line " << line << ": " << what;
    out.error = m.str();
    out.items.clear();
    return out;
  };
  size_t i = 0;
  bool lineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    // A '#' counts only as the first character of a line; elsewhere it is typed. The skip stops at
    // the '\n' without taking it, so that the branch below still counts the line.
    if (lineStart && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '<') {
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos)
        return fail("'<' without a closing '>' (type <Lt> for '<')");
      const std::string_view inner = text.substr(i + 1, close - i - 1);
      i = close + 1;
      ScriptItem item;
      if (auto error = ReadNamed(inner, item)) return fail(*error);
      out.items.push_back(item);
      continue;
    }
    const char32_t cp = DecodeUtf8(text, i);
    // The CP437 byte is only a test that the character exists there; the key itself is looked up
    // from the code point below.
    auto byte = pc::UnicodeToCp437(cp);
    if (!byte || *byte == 0)
      return fail("character U+" + std::to_string(cp) + " has no CP437 form");
    // Typed as a user's would be: characters beyond ASCII are dropped.
    if (const auto key = pc::KeyForTypedCharacter(cp)) {
      ScriptItem item;
      item.key = *key;
      out.items.push_back(item);
    }
  }
  return out;
}

}  // namespace host::headless
