/*
 * Turns a text into a list of top-level keys with their string values in a single forward pass.
 * ReadToml gives the text to a Reader, whose Read loop takes one line per turn: a key, an equals
 * sign, a value, then the rest of the line. The parsing methods share one byte offset, pos_, and
 * each leaves it just past what it consumed. Errors are not thrown: Fail stores the first one and
 * moves pos_ to the end, so callers check error_ before using a result. The stored offset becomes
 * a line and column once the reading is over.
 */
#include "app/toml_reader.h"

#include <cstdint>
#include <string>

#include "pc/charset.h"

namespace app {

namespace {

struct SyntaxError {
  size_t at;  // byte offset in the text
  std::string what;
};

bool IsBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters of an unquoted value: numbers (with _ . + - and e, 0x/0o/0b prefixes), booleans,
// inf, nan and dates (with - : T Z and fractions).
bool IsBareValueChar(char c) { return IsBareKeyChar(c) || c == '+' || c == '.' || c == ':'; }

// Takes an unsigned char so that the bytes of UTF-8 letters, 0x80 and up, are not negative and
// pass as ordinary text. CR and LF count as control characters here, so the string and comment
// loops must deal with line breaks before they ask.
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

class Reader {
 public:
  // Keeps only a view, so the text has to outlive the reader; the entries own copies of their
  // strings.
  explicit Reader(std::string_view text) : text_(text) {}

  void Read(std::vector<TomlEntry>& entries) {
    while (!AtEnd()) {
      SkipBlanks();
      if (AtEnd()) break;
      if (Peek() == '#' || AtNewline()) {
        SkipCommentAndNewline();
        continue;
      }
      TomlEntry entry;
      LineColumn(pos_, entry.line, entry.column);
      if (Peek() == '[') {
        // A table header: the table's name is a top-level key, and every line after it is the
        // table's.
        ++pos_;
        if (Peek() == '[') ++pos_;
        SkipBlanks();
        entry.key = Key();
        if (!error_) entries.push_back(std::move(entry));
        return;
      }
      const size_t keyStart = pos_;
      entry.key = Key();
      SkipBlanks();
      if (error_) return;
      if (Peek() == '.') {
        // A dotted key: the first part names a table.
        entries.push_back(std::move(entry));
        return;
      }
      // Linear search over what has been read so far. The error points at the start of the second
      // key and names the line of the first.
      for (const TomlEntry& earlier : entries) {
        if (earlier.key == entry.key) {
          return Fail(keyStart, "the key '" + entry.key + "' is already set on line " +
                                    std::to_string(earlier.line));
        }
      }
      if (Peek() != '=') return Fail(pos_, "expected '=' after the key");
      ++pos_;
      SkipBlanks();
      // Cleared before each value, since only BareValue sets it; otherwise a "true" from an
      // earlier line would be handed to the next entry.
      boolean_.reset();
      entry.value = Value();
      if (error_) return;
      entry.boolean = boolean_;
      entries.push_back(std::move(entry));
      SkipBlanks();
      // A lone carriage return is let through here so that SkipCommentAndNewline can report it
      // with its more exact message.
      if (!AtEnd() && Peek() != '#' && Peek() != '\r' && !AtNewline()) {
        return Fail(pos_, "expected the end of the line after the value");
      }
      SkipCommentAndNewline();
    }
  }

  const std::optional<SyntaxError>& Error() const { return error_; }

  void LineColumn(size_t at, int& line, int& column) const {
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < at && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    column = static_cast<int>(at - lineStart) + 1;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Past the end this gives '\0', which matches no character the scanning loops look for, so they
  // need no bounds check. A NUL byte in the text looks the same, which is why the string loops ask
  // AtEnd for the real end.
  char Peek(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool AtNewline() const { return Peek() == '\n' || (Peek() == '\r' && Peek(1) == '\n'); }
  bool Starts(std::string_view s) const { return text_.substr(pos_).starts_with(s); }

  void SkipBlanks() {
    while (Peek() == ' ' || Peek() == '\t') ++pos_;
  }

  // At a comment, a line break or the end of the text: past the line break.
  void SkipCommentAndNewline() {
    if (Peek() == '#') {
      while (!AtEnd() && Peek() != '\n') {
        if (Peek() == '\r' && Peek(1) == '\n') break;
        if (IsControl(static_cast<unsigned char>(Peek()))) {
          return Fail(pos_, "control character in a comment");
        }
        ++pos_;
      }
    }
    if (Peek() == '\r') ++pos_;
    if (Peek() == '\n') ++pos_;
    // If the byte just passed is not a line feed while text remains, a carriage return stood
    // alone. At the end of the text a missing line break is accepted.
    if (!AtEnd() && pos_ > 0 && text_[pos_ - 1] != '\n') {
      Fail(pos_, "a carriage return must be followed by a line feed");
    }
  }

  std::string Key() {
    if (Peek() == '"') {
      return Starts("\"\"\"") ? MultiLineKey() : BasicString();
    }
    if (Peek() == '\'') return Starts("'''") ? MultiLineKey() : LiteralString();
    const size_t start = pos_;
    while (IsBareKeyChar(Peek())) ++pos_;
    // After this failure pos_ is at the end of the text, so the string returned below is the whole
    // remainder, not a key; Read drops it because error_ is set.
    if (pos_ == start) {
      Fail(pos_, "expected a key (letters, digits, _ and -, or a quoted string)");
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  std::string MultiLineKey() {
    Fail(pos_, "a key cannot be a multi-line string");
    return {};
  }

  std::optional<std::string> Value() {
    // Triple quotes are tested before single ones: read as a basic string, """ would give an empty
    // string followed by a stray quote.
    if (Starts("\"\"\"")) return MultiLineString('"');
    if (Starts("'''")) return MultiLineString('\'');
    if (Peek() == '"') return BasicString();
    if (Peek() == '\'') return LiteralString();
    if (Peek() == '[' || Peek() == '{') {
      SkipBracketed();
      return std::nullopt;
    }
    BareValue();
    return std::nullopt;
  }

  // A number, boolean or date: only its extent is checked, the caller refuses it by its key.
  void BareValue() {
    const size_t start = pos_;
    while (IsBareValueChar(Peek())) ++pos_;
    std::string_view token = text_.substr(start, pos_ - start);
    // A date and a time may be separated by a space: 1979-05-27 07:32:00.
    if (token.size() == 10 && token[4] == '-' && Peek() == ' ' && IsDigit(Peek(1))) {
      ++pos_;
      while (IsBareValueChar(Peek())) ++pos_;
    }
    const bool signed_ = token.starts_with('+') || token.starts_with('-');
    const std::string_view magnitude = token.substr(signed_ ? 1 : 0);
    if (token == "true" || token == "false") boolean_ = token == "true";
    // The sign is stripped for inf, nan and numbers but not for booleans: -inf is known, +true is
    // not. For a number the first digit is enough.
    const bool known = token == "true" || token == "false" || magnitude == "inf" ||
                       magnitude == "nan" || (!magnitude.empty() && IsDigit(magnitude[0]));
    if (!known) {
      // Tells a missing value ("key =" and nothing more, or just a comment) from an unusable one
      // such as an unquoted word, which gets the hint about double quotes.
      const bool none = token.empty() && (AtEnd() || Peek() == '#' || AtNewline());
      Fail(start, none ? "expected a value"
                       : "not a value TOML knows (a string is written in double quotes)");
    }
  }

  // An array or an inline table, up to its closing bracket, over as many lines as it takes.
  void SkipBracketed() {
    const size_t start = pos_;
    int depth = 0;
    // The caller stands on an opening bracket, so the first turn raises depth to 1. For [1, [2,
    // 3]] depth runs 1, 2, 1, 0 and the loop ends just past the last bracket.
    do {
      if (AtEnd()) return Fail(start, "unterminated array or inline table");
      const char c = Peek();
      if (c == '[' || c == '{') {
        ++depth;
        ++pos_;
      } else if (c == ']' || c == '}') {
        --depth;
        ++pos_;
      } else if (c == '"' || c == '\'') {
        // Strings are read whole and their text dropped, so brackets or a # inside quotes are not
        // counted. If one fails, pos_ is at the end and the next turn leaves the loop, with the
        // string's own error kept.
        Value();
      } else if (c == '#') {
        while (!AtEnd() && Peek() != '\n') ++pos_;
      } else {
        ++pos_;
      }
    } while (depth > 0);
  }

  // One escape after a backslash in a basic string.
  void Escape(std::string& out) {
    // The caller has already stepped over the backslash, so this is its offset, where errors in
    // the escape are reported.
    const size_t start = pos_ - 1;
    const char c = Peek();
    // When the text ends at the backslash this moves pos_ one past the end; the default case's
    // Fail brings it back into range.
    ++pos_;
    switch (c) {
      case 'b':
        out += '\b';
        return;
      case 't':
        out += '\t';
        return;
      case 'n':
        out += '\n';
        return;
      case 'f':
        out += '\f';
        return;
      case 'r':
        out += '\r';
        return;
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case 'u':
      case 'U': {
        const int digits = c == 'u' ? 4 : 8;
        uint32_t code = 0;
        for (int i = 0; i < digits; ++i) {
          const char h = Peek();
          int v;
          if (h >= '0' && h <= '9') {
            v = h - '0';
          } else if (h >= 'a' && h <= 'f') {
            v = h - 'a' + 10;
          } else if (h >= 'A' && h <= 'F') {
            v = h - 'A' + 10;
          } else {
            return Fail(start, std::string("\\") + c + " needs " + std::to_string(digits) +
                                   " hexadecimal digits");
          }
          code = code << 4 | static_cast<uint32_t>(v);
          ++pos_;
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return Fail(start, std::string("\\") + c + " is not a Unicode scalar value");
        }
        pc::AppendUtf8(out, static_cast<char32_t>(code));
        return;
      }
      default:
        return Fail(start, "unknown escape sequence in a string");
    }
  }

  std::string BasicString() {
    const size_t start = pos_++;
    std::string out;
    for (;;) {
      if (AtEnd() || Peek() == '\n' || Peek() == '\r') {
        Fail(start, "unterminated string");
        return out;
      }
      const char c = Peek();
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (IsControl(static_cast<unsigned char>(c))) {
        Fail(pos_, "control character in a string (write it as an escape)");
        return out;
      }
      ++pos_;
      if (c == '\\') {
        // A bad escape leaves pos_ at the end, so the next turn also reports an unterminated
        // string; Fail ignores that second error.
        Escape(out);
      } else {
        out += c;
      }
    }
  }

  // No escapes here: a backslash is kept as it is, and the first single quote ends the string.
  std::string LiteralString() {
    const size_t start = pos_++;
    std::string out;
    for (;;) {
      if (AtEnd() || Peek() == '\n' || Peek() == '\r') {
        Fail(start, "unterminated string");
        return out;
      }
      const char c = Peek();
      ++pos_;
      if (c == '\'') return out;
      if (IsControl(static_cast<unsigned char>(c))) {
        Fail(pos_ - 1, "control character in a string");
        return out;
      }
      out += c;
    }
  }

  // """...""" or '''...''': a line break right after the opening quotes is left out; in the
  // basic form a backslash at the end of a line also leaves out the line break and the blanks
  // after it.
  std::string MultiLineString(char quote) {
    const size_t start = pos_;
    pos_ += 3;
    if (AtNewline()) pos_ += Peek() == '\r' ? 2u : 1u;
    std::string out;
    for (;;) {
      if (AtEnd()) {
        Fail(start, "unterminated multi-line string");
        return out;
      }
      const char c = Peek();
      if (c == quote) {
        // The whole run of quotes is measured before deciding. One or two are content; four give
        // one quote of content and then the closing three; five give two.
        size_t run = 0;
        while (Peek(run) == quote) ++run;
        if (run >= 3) {
          // Up to two quotes may stand right before the closing three.
          if (run > 5) {
            Fail(pos_, "too many quotes at the end of a string");
            return out;
          }
          out.append(run - 3, quote);
          pos_ += run;
          return out;
        }
        out.append(run, quote);
        pos_ += run;
        continue;
      }
      // CRLF and LF both become a single '\n' in the value. A lone carriage return is no line
      // break here and falls through to the control character error.
      if (AtNewline()) {
        pos_ += Peek() == '\r' ? 2u : 1u;
        out += '\n';
        continue;
      }
      if (IsControl(static_cast<unsigned char>(c))) {
        Fail(pos_, "control character in a string (write it as an escape)");
        return out;
      }
      ++pos_;
      if (quote == '"' && c == '\\') {
        // Looks ahead without moving, because blanks after the backslash may be skipped only if a
        // line break follows them. Otherwise Escape sees the blank and rejects it.
        size_t ahead = 0;
        while (Peek(ahead) == ' ' || Peek(ahead) == '\t') ++ahead;
        if (Peek(ahead) == '\n' || (Peek(ahead) == '\r' && Peek(ahead + 1) == '\n')) {
          // Runs over further empty lines and the next line's indentation as well, up to the first
          // other character. A CRLF takes two turns, one per byte.
          while (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' ||
                 (Peek() == '\r' && Peek(1) == '\n')) {
            ++pos_;
          }
          continue;
        }
        Escape(out);
        continue;
      }
      out += c;
    }
  }

  // Records the first error and ends the reading: every loop stops at the end of the text.
  void Fail(size_t at, std::string what) {
    // Later calls are expected, as loops run into the end of the text after a failure, and must
    // not replace the real cause.
    if (!error_) error_ = SyntaxError{at, std::move(what)};
    pos_ = text_.size();
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::optional<SyntaxError> error_;
  std::optional<bool> boolean_;  // the last bare value read, when it was true or false
};

}  // namespace

// Entries are filled in place, so those completed before an error stay in the document beside it.
TomlDocument ReadToml(std::string_view text) {
  TomlDocument document;
  Reader reader(text);
  reader.Read(document.entries);
  if (const auto& error = reader.Error()) {
    TomlError e;
    reader.LineColumn(error->at, e.line, e.column);
    e.what = error->what;
    document.error = std::move(e);
  }
  return document;
}

std::string ErrorText(std::string_view where, const TomlError& error) {
  return std::string(where) + ":" + std::to_string(error.line) + ":" +
         std::to_string(error.column) + ": " + error.what;
}

}  // namespace app
