/*
 * Runs the whole program against a scripted headless session and turns what it leaves behind into
 * values a test can compare. Harness::Run hands the script to the host, builds the program on the
 * machine the host supplies, and sends each dump through ParseDump to get a Screen. Settings,
 * recorded sound calls and the directory belong to the Harness, not to a run, so they carry over
 * when Run is called twice. The Pretend functions are service hooks that each answer one query and
 * return whether they did.
 */
#include "harness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pc/charset.h"
#include "pc/directory_volume.h"

namespace app_test {

namespace {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  // The loop has no increment of its own: it relies on pc::DecodeUtf8 to move i forward, also past
  // a bad sequence, which becomes U+FFFD.
  for (size_t i = 0; i < s.size();) out += pc::DecodeUtf8(s, i).value_or(U'\uFFFD');
  return out;
}

}  // namespace

uint16_t RecordingSound::DetectSoundCard() {
  calls.push_back("DetectSoundCard");
  return detectResult;
}

uint16_t RecordingSound::PlayModule(uint16_t moduleSegment, uint16_t sampleRate) {
  calls.push_back("PlayModule " + std::to_string(moduleSegment) + " " + std::to_string(sampleRate));
  return 0;
}

void RecordingSound::StopModule() { calls.push_back("StopModule"); }

uint16_t RecordingSound::GetLevels() {
  calls.push_back("GetLevels");
  // The index stops at the last entry while nextLevel_ keeps counting. levels must hold at least
  // one entry, because size() - 1 wraps on an empty list.
  const uint16_t v = levels[std::min(nextLevel_, levels.size() - 1)];
  ++nextLevel_;
  return v;
}

void RecordingSound::SetLevels(uint8_t volumeFactor, uint8_t amplification) {
  calls.push_back("SetLevels " + std::to_string(volumeFactor) + " " +
                  std::to_string(amplification));
}

Script& Script::Add(std::string_view text) {
  auto parsed = host::headless::ParseScript(text);
  // A script that does not parse fails the test without stopping it; the items that were parsed
  // are still appended.
  EXPECT_EQ(parsed.error, "") << text;
  items_.insert(items_.end(), parsed.items.begin(), parsed.items.end());
  return *this;
}

Script& Script::Raw(uint8_t ascii, uint8_t scan) {
  host::headless::ScriptItem item;
  item.kind = host::headless::ScriptItem::Kind::Key;
  item.key = {ascii, scan};
  items_.push_back(item);
  return *this;
}

std::string Screen::Text(int row, int first, int last) const {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(chars[Index(row)][Index(c)]);
  return s;
}

Screen ParseDump(const std::string& dump) {
  Screen screen;
  std::istringstream in(dump);
  std::string line;
  std::getline(in, line);  // "--- screen N at M ms ---"
  // For "--- screen 2 at 350 ms ---" the number starts 4 characters after the match, and stoull
  // stops at the space behind 350.
  if (const size_t at = line.find(" at "); at != std::string::npos) {
    screen.ms = std::stoull(line.substr(at + 4));
  }
  for (auto& row : screen.chars) {
    // Blanks go in first, so a line shorter than 80 characters still compares equal to one padded
    // with spaces.
    row.fill(' ');
    if (!std::getline(in, line)) break;
    const std::u32string cps = DecodeUtf8(line);
    for (size_t c = 0; c < cps.size() && c < 80; ++c) {
      row[c] = pc::UnicodeToCp437(cps[c]).value_or('?');
    }
  }
  for (auto& row : screen.attrs) {
    // 80 cells of two hex digits make 160 characters. A dump taken without attributes has no such
    // lines, and attrs then stays 0.
    if (!std::getline(in, line) || line.size() < 160) break;
    for (size_t c = 0; c < 80; ++c) {
      row[c] = static_cast<uint8_t>(std::stoi(line.substr(c * 2, 2), nullptr, 16));
    }
  }
  return screen;
}

std::string Cp437(std::string_view utf8) {
  std::string out;
  for (char32_t cp : DecodeUtf8(utf8))
    out += static_cast<char>(pc::UnicodeToCp437(cp).value_or('?'));
  return out;
}

Harness::Harness() {
  directory = ownDirectory_.Path();
  settings.SoundAnswer.reset();
  sound.detectResult = 1;  // no card unless a test gives one
}

Harness::~Harness() = default;

Outcome Harness::Run(const Script& script) {
  Outcome outcome;
  host::headless::HeadlessOptions options;
  options.script = script.Items();
  options.dumpAtExit = true;
  pc::MachineOptions machineOptions;
  machineOptions.volume = std::make_shared<pc::DirectoryVolume>(directory);
  machineOptions.hooks = hooks;
  // The observer goes into this run's copy of the hooks, so the Harness's own hooks do not gather
  // one more with every Run.
  machineOptions.hooks.console.writeObservers.push_back(
      [&outcome](std::string_view text) { outcome.console += text; });
  auto result = host::headless::RunHeadless(
      options,
      [&](pc::Machine& machine) {
        if (setup) setup(machine);
        app::Program program(machine, settings, sound, resources);
        const app::RunResult run = program.Run();
        outcome.report = run.report;
        if (inspect) inspect(machine, program);
        return run.exitCode;
      },
      machineOptions);
  outcome.exitCode = result.exitCode;
  outcome.scriptExhausted = result.scriptExhausted;
  for (const std::string& dump : result.dumps) outcome.screens.push_back(ParseDump(dump));
  // With dumpAtExit set, the last dump is the one made at exit. Moving it to final leaves just the
  // script's own dumps in screens, which is why tests can assert on their number.
  if (!outcome.screens.empty()) {
    outcome.final = outcome.screens.back();
    outcome.screens.pop_back();
  }
  return outcome;
}

std::optional<std::string> Harness::File(const std::string& name) const {
  return test_support::ReadFile(directory / name);
}

std::vector<std::string> Harness::Files() const { return test_support::Listing(directory); }

std::string Golden(const std::string& name) {
  // Binary mode keeps CR LF pairs as they are stored, so the comparison is byte for byte.
  std::ifstream in(fs::path(APP_GOLDEN_DIR) / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "no golden file " << name;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool PretendWindows(uint8_t number, pc::Registers& r) {
  if (number == 0x2F && r.AX == 0x1600) {
    r.AX = 0x0003;  // enhanced-mode Windows 3
    return true;
  }
  return false;
}

bool PretendMultitasker(uint8_t number, pc::Registers& r) {
  if (number == 0x21 && r.AX == 0x3000) {
    // AL holds the major version and AH the minor: 14h is 20, with minor version 0.
    r.AX = 0x0014;  // OS/2 2.x: DOS major version 20
    return true;
  }
  return false;
}

bool PretendTaskSwitcher(uint8_t number, pc::Registers& r) {
  if (number == 0x2F && r.AX == 0x4B02) {
    // AX = 0 together with a non-null ES:DI, here 1234:0010, reports a task switcher as present.
    r.AX = 0;
    r.ES = 0x1234;
    r.DI = 0x0010;
    return true;
  }
  return false;
}

}  // namespace app_test
