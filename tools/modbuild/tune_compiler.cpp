/*
 * Compiles the text source of a tune into the bytes of a sound module. CompileTune feeds the
 * source line by line to a Parser, which fills one Tune; Lay then encodes the patterns and hands
 * everything to WriteModule, and Time counts the song's ticks from the same Tune. Names are
 * resolved to indices as soon as they are read, so samples must stand before the instruments that
 * use them, instruments before the patterns that use them, and patterns before the orders. A
 * mistake in the source is thrown as an exception and ends up as text in the result, with an empty
 * module.
 */
#include "tools/modbuild/tune_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "env/module_format.h"
#include "tools/modbuild/module_writer.h"

namespace tools {

namespace {

namespace mf = env::module_format;

// A mistake in the source, with the line it was found on.
class SourceError : public std::runtime_error {
 public:
  SourceError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

struct SampleDef {
  std::string name;
  std::vector<int8_t> data;
  uint16_t loopStart = 0;
  // Stays 0 for a sample declared "once"; "loop all" sets it to the full length.
  uint16_t loopLength = 0;
  uint16_t rateC4 = 0;
};

struct InstrumentDef {
  std::string name;
  uint8_t sample = mf::kNoSample;
  uint8_t volume = 64, note = mf::kMiddleC, attack = 0, decay = 0, sustain = 0;
  int8_t sweep = 0, finetune = 0;
  uint8_t vibDepth = 0, vibSpeed = 0, vibDelay = 0;
};

// What happens on one row of a pattern: settings first, then at most one event that takes time.
struct Cell {
  // Finished op bytes in the order written; EncodePattern copies them unchanged ahead of the
  // event.
  std::vector<uint8_t> settings;
  std::optional<uint8_t> event;  // note, hit or cut
  // Repeats the value of a speed command already in settings, so that Time need not decode op
  // bytes.
  std::optional<uint8_t> speed;
};

struct PatternDef {
  std::string name;
  // Where the pattern was declared; FinishPattern reports a wrong row count there.
  int line = 0;
  int rows = 0;
  // Keyed by row and sparse: rows without settings or events have no entry. EncodePattern relies
  // on the map's ascending order.
  std::map<int, Cell> cells;
  // Empty until Lay fills it from EncodePattern.
  std::vector<uint8_t> bytes;
};

struct OrderEntry {
  uint8_t pattern = mf::kNoPattern;
  int8_t transpose = 0;
};

struct Tune {
  std::string title;
  // -1 means that the source asks for no particular module size.
  int size = -1;
  // rows is the length of every order and also the default and longest length of a pattern.
  int tickRate = 70, speed = 6, rows = 64, bar = 16, channels = 4;
  int volume = 64, amplification = 64;
  std::vector<SampleDef> samples;
  std::vector<InstrumentDef> instruments;
  std::vector<PatternDef> patterns;
  // One inner vector per order, holding one entry per channel.
  std::vector<std::vector<OrderEntry>> orders;
  // -1 means not given; Parser::Finish turns that into 0, so the whole song loops.
  int restart = -1;
};

// Splits at blanks, tabs and carriage returns, so files with CRLF line ends work too. A quoted
// word may contain blanks and keeps its quotes, which is how Setting recognises a title.
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // A # starts a comment only where a word would begin, so the one inside "C#4" stays part of
    // the note.
    if (i >= line.size() || line[i] == '#') break;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed quote");
      words.emplace_back(line.substr(i, close - i + 1));
      i = close + 1;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The whole text must be one decimal number within low..high, both included; trailing characters
// are an error rather than ignored.
int ParseInt(int line, std::string_view text, int low, int high) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus but no plus, so the plus of a transpose such as "+7" is
  // skipped first.
  if (!text.empty() && text[0] == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || text.empty()) {
    throw SourceError(line, "'" + std::string(text) + "' is not a number");
  }
  if (value < low || value > high) {
    throw SourceError(line, std::string(text) + " is outside " + std::to_string(low) + ".." +
                                std::to_string(high));
  }
  return value;
}

// "C-4", "C#4" or "Db4" -> 0..95 (C-0 = 0, middle C = 48); nullopt when it is not a note.
std::optional<int> ParseNote(std::string_view text) {
  if (text.size() != 3) return std::nullopt;
  static constexpr std::array<int, 7> kSemitone = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (text[0] < 'A' || text[0] > 'G' || text[2] < '0' || text[2] > '7') return std::nullopt;
  // "Db4" gives 2 - 1 + 48 = 49, the same as "C#4" with 0 + 1 + 48.
  int note = kSemitone[static_cast<size_t>(text[0] - 'A')];  // A..G checked above
  if (text[1] == '#') {
    ++note;
  } else if (text[1] == 'b') {
    --note;
  } else if (text[1] != '-') {
    return std::nullopt;
  }
  note += 12 * (text[2] - '0');
  // An accidental can leave the range at either end: "Cb0" comes to -1 and is no note.
  if (note < 0 || note >= mf::kNoteCount) return std::nullopt;
  return note;
}

// "name*3" -> ("name", 3).
std::pair<std::string, int> SplitRepeat(int line, const std::string& word) {
  const size_t star = word.find('*');
  if (star == std::string::npos) return {word, 1};
  // A star with nothing after it fails in ParseInt, as does a count of 0.
  return {word.substr(0, star), ParseInt(line, std::string_view(word).substr(star + 1), 1, 255)};
}

// Computes each wave in -1..1 and scales it by amplitude. Callers keep amplitude within 1..127, so
// the rounded values fit int8_t.
std::vector<int8_t> Synthesize(int line, const std::string& wave, double duty, int length,
                               int amplitude, uint32_t seed) {
  std::vector<int8_t> data(static_cast<size_t>(length));
  auto put = [&](int i, double v) {  // i 0..length-1
    data[static_cast<size_t>(i)] =
        static_cast<int8_t>(std::lround(std::clamp(v, -1.0, 1.0) * amplitude));
  };
  if (wave == "pulse") {
    // Levels chosen so that the wave has no DC: a narrow pulse would otherwise shift the mix.
    const int high = std::clamp(static_cast<int>(std::lround(length * duty)), 1, length - 1);
    // The longer part gets the smaller level. With length 32 and duty 0.25, high is 8 and peak 24:
    // 8 samples at 1 and 24 at -1/3 add up to 0.
    const double peak = std::max(high, length - high);
    for (int i = 0; i < length; ++i) put(i, i < high ? (length - high) / peak : -high / peak);
  } else if (wave == "saw") {
    // Sampling at the middle of each step keeps the wave symmetric about zero: length 4 gives
    // -0.75, -0.25, 0.25, 0.75.
    for (int i = 0; i < length; ++i) put(i, -1.0 + 2.0 * (i + 0.5) / length);
  } else if (wave == "triangle") {
    // Starts at the rising zero crossing, so a struck note begins without a click.
    for (int i = 0; i < length; ++i) {
      double x = (i + 0.5) / length + 0.25;
      x -= std::floor(x);
      put(i, 1.0 - 4.0 * std::abs(x - 0.5));
    }
  } else if (wave == "noise") {
    // The arithmetic wraps at 32 bits by design of unsigned types, so a given seed yields the same
    // noise on every build.
    uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      // The upper 24 bits divided by 2^23 lie in 0 up to just under 2; subtracting 1 centres them
      // on zero.
      put(i, static_cast<double>(state >> 8) / (1u << 23) - 1.0);
    }
  } else {
    throw SourceError(line, "unknown wave '" + wave + "' (pulse, saw, triangle, noise)");
  }
  return data;
}

class Parser {
 public:
  explicit Parser(Tune& tune) : tune_(tune) {}

  // Takes one source line, numbered from 1. A first word that is a directive closes the open
  // pattern; any other line is pattern text while a pattern is open. "speed 3" therefore ends a
  // pattern, whereas "speed=3" is a command inside it.
  void Line(int number, std::string_view text) {
    line_ = number;
    std::vector<std::string> words;
    try {
      words = SplitWords(text);
    } catch (const std::invalid_argument& e) {
      throw SourceError(line_, e.what());
    }
    if (words.empty()) return;
    const std::string& key = words[0];
    if (key == "pattern") {
      // Must run before StartPattern, which resets the row counter that this check needs.
      FinishPattern();
      StartPattern(words);
    } else if (key == "sample" || key == "instrument" || key == "order" || key == "restart" ||
               IsSetting(key)) {
      FinishPattern();
      if (key == "sample") {
        Sample(words);
      } else if (key == "instrument") {
        Instrument(words);
      } else if (key == "order") {
        Order(words);
      } else if (key == "restart") {
        if (words.size() != 1) throw SourceError(line_, "restart takes nothing");
        if (tune_.restart >= 0) throw SourceError(line_, "a second restart");
        // Marks the order that will be added next, so at least one order has to follow; Finish
        // checks that.
        tune_.restart = static_cast<int>(tune_.orders.size());
      } else {
        Setting(words);
      }
    } else if (pattern_ != nullptr) {
      for (const std::string& w : words) PatternWord(w);
    } else {
      throw SourceError(line_, "unknown directive '" + key + "'");
    }
  }

  // Call once after the last line: it closes a pattern still open at the end and makes sure
  // restart is a valid order index, which Time and Lay depend on.
  void Finish() {
    FinishPattern();
    if (tune_.samples.empty()) throw SourceError(line_, "no samples");
    if (tune_.patterns.empty()) throw SourceError(line_, "no patterns");
    if (tune_.orders.empty()) throw SourceError(line_, "no orders");
    if (tune_.restart < 0) tune_.restart = 0;
    if (tune_.restart >= static_cast<int>(tune_.orders.size())) {
      throw SourceError(line_, "restart after the last order");
    }
  }

 private:
  // Must list the same keys as Setting handles. A key found here but not there would be accepted
  // and silently do nothing.
  static bool IsSetting(const std::string& key) {
    return key == "title" || key == "size" || key == "tickrate" || key == "speed" ||
           key == "rows" || key == "bar" || key == "channels" || key == "volume" ||
           key == "amplification";
  }

  void Setting(const std::vector<std::string>& w) {
    if (w.size() != 2) throw SourceError(line_, w[0] + " takes one value");
    if (w[0] == "title") {
      if (w[1].size() < 2 || w[1].front() != '"') throw SourceError(line_, "title is quoted");
      // SplitWords has already made sure of the closing quote, so dropping the first and last
      // characters leaves the bare title.
      tune_.title = w[1].substr(1, w[1].size() - 2);
      if (tune_.title.size() > mf::kTitleSize) throw SourceError(line_, "title too long");
      return;
    }
    // Patterns are checked against rows and bar while they are read; a later change would leave
    // the earlier ones measured by the old values.
    if (!tune_.patterns.empty() && (w[0] == "rows" || w[0] == "channels" || w[0] == "bar")) {
      throw SourceError(line_, w[0] + " must come before the patterns");
    }
    if (w[0] == "size") tune_.size = ParseInt(line_, w[1], 1, 65535);
    if (w[0] == "tickrate") {
      tune_.tickRate = ParseInt(line_, w[1], mf::kMinTickRate, mf::kMaxTickRate);
    }
    if (w[0] == "speed") tune_.speed = ParseInt(line_, w[1], 1, 255);
    if (w[0] == "rows") tune_.rows = ParseInt(line_, w[1], 1, 255);
    if (w[0] == "bar") tune_.bar = ParseInt(line_, w[1], 1, 255);
    if (w[0] == "channels") tune_.channels = ParseInt(line_, w[1], 1, mf::kMaxChannels);
    if (w[0] == "volume") tune_.volume = ParseInt(line_, w[1], 0, 64);
    if (w[0] == "amplification") tune_.amplification = ParseInt(line_, w[1], 0, 255);
  }

  // sample NAME WAVE [DUTY%] (cycle N | length N) [loop all | loop START LENGTH | once]
  //        [rate HZ] [amp 1..127] [seed N]
  void Sample(const std::vector<std::string>& w) {
    if (w.size() < 3) throw SourceError(line_, "sample NAME WAVE ...");
    if (tune_.samples.size() >= mf::kMaxSamples) throw SourceError(line_, "too many samples");
    SampleDef s;
    s.name = w[1];
    const std::string& wave = w[2];
    size_t i = 3;
    double duty = 0.5;
    if (wave == "pulse") {
      if (i >= w.size() || w[i].back() != '%') throw SourceError(line_, "pulse needs a duty, 25%");
      duty = ParseInt(line_, std::string_view(w[i]).substr(0, w[i].size() - 1), 1, 99) / 100.0;
      ++i;
    }
    int length = 0, amplitude = 127, rate = 0;
    uint32_t seed = 1;
    bool cycle = false;
    // Looping the whole sample is the default; "once" has to be asked for.
    enum { kLoopAll, kLoopNone, kLoopPart } loop = kLoopAll;
    int loopStart = 0, loopLength = 0;
    for (; i < w.size(); ++i) {
      const std::string& k = w[i];
      // Reads the number after the current word and advances i past it, so the loop does not take
      // the value for a setting.
      auto value = [&](int low, int high) {
        if (i + 1 >= w.size()) throw SourceError(line_, k + " needs a value");
        return ParseInt(line_, w[++i], low, high);
      };
      if (k == "cycle") {
        length = value(2, 4096);
        cycle = true;
      } else if (k == "length") {
        length = value(1, 65535);
      } else if (k == "rate") {
        rate = value(1, 65535);
      } else if (k == "amp") {
        amplitude = value(1, 127);
      } else if (k == "seed") {
        seed = static_cast<uint32_t>(value(0, 1 << 30));
      } else if (k == "once") {
        loop = kLoopNone;
      } else if (k == "loop") {
        if (i + 1 < w.size() && w[i + 1] == "all") {
          ++i;
          loop = kLoopAll;
        } else {
          loop = kLoopPart;
          loopStart = value(0, 65535);
          loopLength = value(1, 65535);
        }
      } else {
        throw SourceError(line_, "unknown sample setting '" + k + "'");
      }
    }
    if (length == 0) throw SourceError(line_, "sample needs 'cycle N' or 'length N'");
    // A cycle is one period of the wave, so its length times the frequency of middle C gives the
    // rate: "cycle 32" gets 8372 Hz. Beyond 250 samples the result exceeds 65535, and the next
    // line then asks for an explicit rate.
    if (cycle && rate == 0) rate = static_cast<int>(std::lround(261.6255653 * length));
    if (rate == 0 || rate > 65535) throw SourceError(line_, "sample needs 'rate HZ'");
    s.data = Synthesize(line_, wave, duty, length, amplitude, seed);
    s.rateC4 = static_cast<uint16_t>(rate);
    if (loop == kLoopAll) {
      s.loopStart = 0;
      s.loopLength = static_cast<uint16_t>(length);
    } else if (loop == kLoopPart) {
      // Checked only after all the words are read, because "loop" may stand before "length". The
      // sum is made in int, so it cannot wrap at 16 bits.
      if (loopStart + loopLength > length) throw SourceError(line_, "loop past the sample's end");
      s.loopStart = static_cast<uint16_t>(loopStart);
      s.loopLength = static_cast<uint16_t>(loopLength);
    }
    for (const SampleDef& other : tune_.samples) {
      if (other.name == s.name) throw SourceError(line_, "sample '" + s.name + "' twice");
    }
    tune_.samples.push_back(std::move(s));
  }

  // instrument NAME sample S [volume V] [note N] [attack A] [decay D] [sustain S] [sweep W]
  //            [vibrato DEPTH SPEED DELAY] [finetune F]
  void Instrument(const std::vector<std::string>& w) {
    if (w.size() < 4 || w[2] != "sample") throw SourceError(line_, "instrument NAME sample S ...");
    if (tune_.instruments.size() >= mf::kMaxInstruments) {
      throw SourceError(line_, "too many instruments");
    }
    InstrumentDef inst;
    inst.name = w[1];
    // Throws when the sample has not been defined on an earlier line.
    inst.sample = static_cast<uint8_t>(SampleIndex(w[3]));
    for (size_t i = 4; i < w.size(); ++i) {
      const std::string& k = w[i];
      auto value = [&](int low, int high) {
        if (i + 1 >= w.size()) throw SourceError(line_, k + " needs a value");
        return ParseInt(line_, w[++i], low, high);
      };
      if (k == "volume") {
        inst.volume = static_cast<uint8_t>(value(0, 64));
      } else if (k == "note") {
        // Reads its word directly instead of through value(), which accepts only numbers.
        if (i + 1 >= w.size()) throw SourceError(line_, "note needs a value");
        const auto note = ParseNote(w[++i]);
        if (!note) throw SourceError(line_, "'" + w[i] + "' is not a note");
        inst.note = static_cast<uint8_t>(*note);
      } else if (k == "attack") {
        inst.attack = static_cast<uint8_t>(value(0, 255));
      } else if (k == "decay") {
        inst.decay = static_cast<uint8_t>(value(0, 255));
      } else if (k == "sustain") {
        inst.sustain = static_cast<uint8_t>(value(0, 64));
      } else if (k == "sweep") {
        inst.sweep = static_cast<int8_t>(value(-128, 127));
      } else if (k == "finetune") {
        inst.finetune = static_cast<int8_t>(value(-128, 127));
      } else if (k == "vibrato") {
        // Separate statements fix the reading order as depth, speed, delay, since each call moves
        // on to the next word.
        inst.vibDepth = static_cast<uint8_t>(value(0, 255));
        inst.vibSpeed = static_cast<uint8_t>(value(0, 255));
        inst.vibDelay = static_cast<uint8_t>(value(0, 255));
      } else {
        throw SourceError(line_, "unknown instrument setting '" + k + "'");
      }
    }
    if (InstrumentIndex(inst.name) >= 0) throw SourceError(line_, "instrument twice");
    tune_.instruments.push_back(inst);
  }

  // Adds the pattern to the tune at once and points pattern_ at it; the pattern words that follow
  // fill it in place.
  void StartPattern(const std::vector<std::string>& w) {
    // pattern NAME [rows N]
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "rows")) {
      throw SourceError(line_, "pattern NAME [rows N]");
    }
    if (tune_.patterns.size() >= mf::kMaxPatterns) throw SourceError(line_, "too many patterns");
    for (const PatternDef& p : tune_.patterns) {
      if (p.name == w[1]) throw SourceError(line_, "pattern '" + w[1] + "' twice");
    }
    PatternDef p;
    p.name = w[1];
    p.line = line_;
    p.rows = w.size() == 4 ? ParseInt(line_, w[3], 1, 255) : tune_.rows;
    // A shorter pattern is allowed and repeats within the order; Time wraps its rows in the same
    // way.
    if (p.rows > tune_.rows) throw SourceError(line_, "pattern longer than an order");
    tune_.patterns.push_back(std::move(p));
    // Points into the vector, so it is good only until the next push_back. FinishPattern clears it
    // before another pattern is added.
    pattern_ = &tune_.patterns.back();
    row_ = 0;
    step_ = 1;
    // Nothing carries over from the previous pattern: each one must select an instrument before
    // its first note, and steps are one row again.
    instrument_ = -1;
    lastTimed_.reset();
  }

  // Returns the cell of the current row, creating it if needed. Settings written after the last
  // row therefore fail, as there is no row left to hold them.
  Cell& Here() {
    if (row_ >= pattern_->rows) {
      throw SourceError(line_, "pattern '" + pattern_->name + "' runs past its " +
                                   std::to_string(pattern_->rows) + " rows");
    }
    return pattern_->cells[row_];
  }

  // Puts the event on the current row, then moves on by steps * step_ rows: with step=2, "C-4*3"
  // takes 6 rows.
  void Timed(uint8_t event, int steps) {
    Cell& cell = Here();
    if (cell.event) throw SourceError(line_, "two events on one row");
    cell.event = event;
    row_ += steps * step_;
    // Keeps steps rather than rows, so a repeat follows a step command given in between. Both
    // arguments are copies, which lets the repeat loop pass in the old contents of lastTimed_.
    lastTimed_.emplace(event, steps);
  }

  // The order of the tests decides what a word means: anything with an equals sign is a command,
  // and a note wins over an instrument of the same name.
  void PatternWord(const std::string& word) {
    if (word == "|") {
      // A bar line writes no bytes; it only checks that the rows so far fill whole bars.
      if (row_ % tune_.bar != 0) {
        throw SourceError(line_, "bar line at row " + std::to_string(row_) + " of pattern '" +
                                     pattern_->name + "'");
      }
      return;
    }
    const size_t equals = word.find('=');
    if (equals != std::string::npos) {
      Command(word.substr(0, equals), word.substr(equals + 1));
      return;
    }
    if (word[0] == '@') {
      instrument_ = InstrumentIndex(word.substr(1));
      if (instrument_ < 0) throw SourceError(line_, "no instrument '" + word.substr(1) + "'");
      // The index is part of the op byte itself, so selecting an instrument takes one byte.
      Here().settings.push_back(static_cast<uint8_t>(mf::kOpInstrument + instrument_));
      return;
    }
    if (word.size() > 1 && word[0] == 'x' &&
        word.find_first_not_of("0123456789", 1) == std::string::npos) {
      // "xN": the timed word before it, N times in all.
      if (!lastTimed_) throw SourceError(line_, word + " follows nothing to repeat");
      const int times = ParseInt(line_, std::string_view(word).substr(1), 2, 255);
      // Starts at 1 because the word itself was already placed: "C-4 x4" adds three more.
      // lastTimed_ stays set, so a second "xN" repeats the same event again.
      for (int i = 1; i < times; ++i) Timed(lastTimed_->first, lastTimed_->second);
      return;
    }
    // Bar lines, commands and @instrument have returned above and leave lastTimed_ alone, so "C-4
    // vol=32 x3" works. A rest clears it for good, and "xN" after a rest is an error.
    lastTimed_.reset();
    const auto [name, steps] = SplitRepeat(line_, word);
    if (name == ".") {
      row_ += steps * step_;
      return;
    }
    if (name == "^") {
      Timed(mf::kOpCut, steps);
      return;
    }
    if (const auto note = ParseNote(name)) {
      if (instrument_ < 0) throw SourceError(line_, "a note before any @instrument");
      Timed(static_cast<uint8_t>(*note), steps);
      return;
    }
    const int hit = InstrumentIndex(name);
    if (hit < 0) throw SourceError(line_, "'" + word + "' is no note, instrument or command");
    Timed(static_cast<uint8_t>(mf::kOpHit + hit), steps);
  }

  void Command(const std::string& key, const std::string& value) {
    // Affects only how the parser advances; nothing is written to the pattern.
    if (key == "step") {
      step_ = ParseInt(line_, value, 1, 64);
      return;
    }
    uint8_t op = 0, parameter = 0;
    if (key == "arp") {
      unsigned v = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v, 16);
      // The length test is needed because from_chars would also accept a single digit.
      if (value.size() != 2 || ec != std::errc() || end != value.data() + value.size()) {
        throw SourceError(line_, "arp takes two hex digits, arp=37");
      }
      op = mf::kOpArpeggio;
      parameter = static_cast<uint8_t>(v);
    } else if (key == "slide") {
      op = mf::kOpSlide;
      // A negative slide is stored as its two's complement byte: -3 becomes 253.
      parameter = static_cast<uint8_t>(ParseInt(line_, value, -128, 127));
    } else if (key == "vol") {
      op = mf::kOpVolume;
      parameter = static_cast<uint8_t>(ParseInt(line_, value, 0, 64));
    } else if (key == "speed") {
      op = mf::kOpSpeed;
      parameter = static_cast<uint8_t>(ParseInt(line_, value, 1, 255));
      Here().speed = parameter;
    } else if (key == "glide") {
      op = mf::kOpGlide;
      parameter = static_cast<uint8_t>(ParseInt(line_, value, 0, 255));
    } else {
      throw SourceError(line_, "unknown command '" + key + "'");
    }
    Cell& cell = Here();
    cell.settings.push_back(op);
    cell.settings.push_back(parameter);
  }

  // Does nothing when no pattern is open. The row count must match exactly, so rests at the end
  // have to be written out.
  void FinishPattern() {
    if (pattern_ == nullptr) return;
    if (row_ != pattern_->rows) {
      throw SourceError(pattern_->line, "pattern '" + pattern_->name + "' has " +
                                            std::to_string(row_) + " rows, not " +
                                            std::to_string(pattern_->rows));
    }
    pattern_ = nullptr;
  }

  // order P0 P1 ... with P = NAME, NAME+N, NAME-N or - (the channel rests)
  void Order(const std::vector<std::string>& w) {
    if (static_cast<int>(w.size()) != tune_.channels + 1) {
      throw SourceError(
          line_, "order needs one pattern per channel (" + std::to_string(tune_.channels) + ")");
    }
    if (tune_.orders.size() >= mf::kMaxOrders) throw SourceError(line_, "too many orders");
    std::vector<OrderEntry> entries;
    for (size_t c = 1; c < w.size(); ++c) {
      OrderEntry e;
      if (w[c] != "-") {
        // The first plus or minus ends the name, so a pattern whose name contains either cannot be
        // ordered. "bass-12" means pattern bass transposed by -12.
        const size_t sign = w[c].find_first_of("+-");
        const std::string name = w[c].substr(0, sign);
        const int index = PatternIndex(name);
        if (index < 0) throw SourceError(line_, "no pattern '" + name + "'");
        e.pattern = static_cast<uint8_t>(index);
        if (sign != std::string::npos) {
          // The substring keeps its sign, which ParseInt understands in both forms.
          e.transpose = static_cast<int8_t>(ParseInt(line_, w[c].substr(sign), -48, 48));
        }
      }
      entries.push_back(e);
    }
    tune_.orders.push_back(std::move(entries));
  }

  int SampleIndex(const std::string& name) const {
    for (size_t i = 0; i < tune_.samples.size(); ++i) {
      if (tune_.samples[i].name == name) return static_cast<int>(i);
    }
    throw SourceError(line_, "no sample '" + name + "'");
  }
  // Returns -1 instead of throwing, because Instrument also uses it to detect a duplicate and
  // PatternWord has its own messages.
  int InstrumentIndex(const std::string& name) const {
    for (size_t i = 0; i < tune_.instruments.size(); ++i) {
      if (tune_.instruments[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
  int PatternIndex(const std::string& name) const {
    for (size_t i = 0; i < tune_.patterns.size(); ++i) {
      if (tune_.patterns[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }

  Tune& tune_;
  int line_ = 0;
  PatternDef* pattern_ = nullptr;  // the pattern whose rows are being read
  // The row where the next word lands, the rows per step, and the selected instrument, with -1 for
  // none yet.
  int row_ = 0, step_ = 1, instrument_ = -1;
  std::optional<std::pair<uint8_t, int>> lastTimed_;  // the last note, hit or cut, for "xN"
};

// One byte covers 1 to 64 rows: 100 rows become a rest of 64 and one of 36. Zero rows write
// nothing.
void EmitRest(std::vector<uint8_t>& out, int rows) {
  while (rows > 0) {
    const int n = std::min(rows, 64);
    out.push_back(static_cast<uint8_t>(mf::kOpRest + n - 1));
    rows -= n;
  }
}

// Turns a pattern's rows into event bytes. The stream's gap (rows a note advances) is picked so
// that runs of evenly spaced notes need no rest bytes between them.
std::vector<uint8_t> EncodePattern(const PatternDef& p) {
  std::vector<std::pair<int, const Cell*>> rows;
  for (const auto& [row, cell] : p.cells) rows.emplace_back(row, &cell);
  std::vector<uint8_t> out;
  // The encoding assumes that a pattern starts with a gap of 1, so events on consecutive rows need
  // no gap op.
  int gap = 1;
  int cursor = 0;  // the row at which the player reads the next byte
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto [row, cell] = rows[i];
    // Never negative: after an event the cursor moves by gap, and the gap is first lowered
    // whenever the next cell is nearer than that.
    EmitRest(out, row - cursor);
    cursor = row;
    out.insert(out.end(), cell->settings.begin(), cell->settings.end());
    if (!cell->event) continue;  // a rest (or the next row's bytes) follows
    auto deltaAt = [&](size_t k) {
      // Measures to the next cell even if it holds only settings, since those bytes must be read
      // on their own row. The last cell is measured to the end of the pattern.
      return (k + 1 < rows.size() ? rows[k + 1].first : p.rows) - rows[k].first;
    };
    const int delta = deltaAt(i);
    if (delta != gap) {
      // Count the events right after this one that are spaced the same way.
      int same = 0;
      for (size_t k = i + 1; k < rows.size() && rows[k].second->event && deltaAt(k) == delta; ++k) {
        ++same;
      }
      // A gap too large must be lowered, or the next cell would be stepped over. A larger one
      // costs two bytes against one rest byte per event, so it pays from three events on: events
      // at rows 0, 4, 8 and 12 of 16 need one gap op and no rests. The last case is a distance
      // that one rest byte cannot cover.
      if (delta < gap || same >= 2 || delta - gap > 64) {
        // Any distance beyond 64 is made up by EmitRest before the next cell.
        gap = std::min(delta, 64);
        out.push_back(mf::kOpGap);
        out.push_back(static_cast<uint8_t>(gap));
      }
    }
    out.push_back(*cell->event);
    cursor = row + gap;
  }
  return out;
}

// Walks the orders row by row, adding the speed in force as that row's ticks; 64 rows at speed 6
// make 384. The speed carries over from one order to the next, so the orders must be walked in
// playing order.
SongTiming Time(const Tune& t) {
  SongTiming timing;
  timing.tickRate = static_cast<uint32_t>(t.tickRate);
  int speed = t.speed;
  auto orderTicks = [&](const std::vector<OrderEntry>& order) {
    uint64_t ticks = 0;
    for (int row = 0; row < t.rows; ++row) {
      for (const OrderEntry& e : order) {
        if (e.pattern == mf::kNoPattern) continue;
        const PatternDef& p = t.patterns[e.pattern];
        // A 16-row pattern in a 64-row order starts again at row 16, so row 20 reads its row 4.
        const auto cell = p.cells.find(row % p.rows);
        // Takes effect on its own row, before the ticks are added; if several channels set a speed
        // there, the last channel wins.
        if (cell != p.cells.end() && cell->second.speed) speed = *cell->second.speed;
      }
      ticks += static_cast<uint64_t>(speed);
    }
    return ticks;
  };
  for (size_t o = 0; o < static_cast<size_t>(t.restart); ++o)
    timing.introTicks += orderTicks(t.orders[o]);
  // This pass is not counted. It brings speed to the value left at the end of the loop, which is
  // what later rounds start with; the first round may start with another speed coming from the
  // intro.
  for (size_t o = static_cast<size_t>(t.restart); o < t.orders.size(); ++o) orderTicks(t.orders[o]);
  for (size_t o = static_cast<size_t>(t.restart); o < t.orders.size(); ++o) {
    timing.loopTicks += orderTicks(t.orders[o]);
  }
  timing.loopOrders = static_cast<uint32_t>(t.orders.size() - static_cast<size_t>(t.restart));
  return timing;
}

// Converts the parsed tune for WriteModule and describes the resulting blocks in summary. Samples,
// instruments and patterns keep their source order, because op bytes and orders refer to them by
// index.
std::vector<uint8_t> Lay(Tune& t, std::string& summary) {
  ModuleContents c;
  c.title = t.title;
  c.channels = static_cast<uint8_t>(t.channels);
  // The narrowing casts here rely on the ranges that Setting enforced, such as 1..255 for rows and
  // speed.
  c.rowsPerOrder = static_cast<uint8_t>(t.rows);
  c.speed = static_cast<uint8_t>(t.speed);
  c.tickRate = static_cast<uint8_t>(t.tickRate);
  c.restart = static_cast<uint8_t>(t.restart);
  c.volume = static_cast<uint8_t>(t.volume);
  c.amplification = static_cast<uint8_t>(t.amplification);
  for (const SampleDef& d : t.samples)
    c.samples.push_back({d.data, d.loopStart, d.loopLength, d.rateC4});
  for (const InstrumentDef& d : t.instruments) {
    // Designated initializers must follow the declaration order of the target struct, so finetune
    // comes last here.
    c.instruments.push_back({.sample = d.sample,
                             .volume = d.volume,
                             .note = d.note,
                             .attack = d.attack,
                             .decay = d.decay,
                             .sustain = d.sustain,
                             .sweep = d.sweep,
                             .vibDepth = d.vibDepth,
                             .vibSpeed = d.vibSpeed,
                             .vibDelay = d.vibDelay,
                             .finetune = d.finetune});
  }
  for (PatternDef& p : t.patterns) {
    p.bytes = EncodePattern(p);
    c.patterns.push_back({static_cast<uint8_t>(p.rows), p.bytes});
  }
  for (const auto& order : t.orders) {
    auto& entries = c.orders.emplace_back();
    for (const OrderEntry& e : order) entries.push_back({e.pattern, e.transpose});
  }
  const WrittenModule written = WriteModule(c);

  std::ostringstream s;
  s << "header, directory and " << t.orders.size() << " orders: " << written.tablesSize
    << " bytes\n";
  // block.index counts within its own kind, so kind decides whether it selects a pattern or a
  // sample name.
  for (const ModuleBlock& block : written.blocks) {
    if (block.kind == ModuleBlock::Kind::Pattern) {
      s << "pattern " << t.patterns[block.index].name;
    } else {
      s << "sample " << t.samples[block.index].name;
    }
    s << " at " << block.offset << ": " << block.size << " bytes\n";
  }
  summary = s.str();
  return written.bytes;
}

}  // namespace

CompiledTune CompileTune(std::string_view source) {
  CompiledTune result;
  Tune tune;
  try {
    Parser parser(tune);
    int number = 0;
    size_t start = 0;
    while (start <= source.size()) {
      size_t end = source.find('\n', start);
      if (end == std::string_view::npos) end = source.size();
      parser.Line(++number, source.substr(start, end - start));
      start = end + 1;
    }
    parser.Finish();
    result.module = Lay(tune, result.summary);
  } catch (const std::exception& e) {
    result.error = e.what();
    result.module.clear();
    return result;
  }
  // Needs a tune that passed Finish, since it indexes the orders from restart on.
  result.timing = Time(tune);
  // The size is an exact demand, not a limit. On a mismatch timing and summary stay filled, so the
  // caller can still see how many bytes each block takes.
  if (tune.size >= 0 && static_cast<int>(result.module.size()) != tune.size) {
    result.error = "the module has " + std::to_string(result.module.size()) +
                   " bytes, the source asks for exactly " + std::to_string(tune.size);
    result.module.clear();
  }
  return result;
}

}  // namespace tools
