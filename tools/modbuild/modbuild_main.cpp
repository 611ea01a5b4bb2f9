// quorvelin_modbuild: compiles a tune source into the kit's module, and writes it as a binary
// file, as C++ source embedding it, and as a timing report the end-to-end test reads.

#include <CLI/CLI.hpp>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "tools/modbuild/tune_compiler.h"

namespace {

// Flushing before the test brings out errors that buffered output would hide. A path that cannot
// be opened leaves the stream failed, so the write does nothing and the result is false as well.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// Returns the whole source as text, so nothing reaches the disk until WriteFile gets it.
std::string CppSource(const std::vector<uint8_t>& module, const std::string& header,
                      const std::string& source) {
  std::ostringstream s;
  s << "// Made by quorvelin_modbuild from " << source << "; edit that file instead.\n"
    << "#include \"" << header << "\"\n\n"
    << "namespace assets {\n\nnamespace {\n\n"
    << "constexpr uint8_t kModule[" << module.size() << "] = {\n";
  for (size_t i = 0; i < module.size(); ++i) {
    // Bytes go sixteen to a row. Byte 0 opens a row with three spaces, and the space before its
    // value makes the indent four; byte 15, or the last byte, ends it.
    if (i % 16 == 0) s << "   ";
    // The int conversion prints a number rather than a character, so 10 comes out as 0x0a. The
    // width lasts for one value and has to be set again each time.
    s << " 0x" << std::hex << std::setw(2) << std::setfill('0') << int{module[i]} << std::dec
      << ",";
    if (i % 16 == 15 || i + 1 == module.size()) s << "\n";
  }
  s << "};\n\n}  // namespace\n\n"
    << "const std::span<const uint8_t> MusicModule(kModule);\n\n}  // namespace assets\n";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Builds the music module from a tune source.", "quorvelin_modbuild"};
  std::string source, binary, cpp, header = "assets/music/music_module.h", timing;
  bool verbose = false;
  cli.add_option("source", source, "Tune source")->required()->check(CLI::ExistingFile);
  cli.add_option("--module", binary, "Write the module here");
  cli.add_option("--cpp", cpp, "Write C++ source defining assets::MusicModule here");
  cli.add_option("--header", header, "Header the C++ source includes");
  cli.add_option("--timing", timing, "Write the song's timing here");
  cli.add_flag("-v,--verbose", verbose, "List the module's blocks");
  CLI11_PARSE(cli, argc, argv);

  std::ifstream in(source, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const tools::CompiledTune tune = tools::CompileTune(text.str());
  // CompileTune reports mistakes through this text, and the check comes before the first write, so
  // a faulty source leaves existing outputs untouched.
  if (!tune.error.empty()) {
    std::cerr << source << ": " << tune.error << "\n";
    return 1;
  }
  if (verbose) std::cout << tune.summary;
  const std::string bytes(tune.module.begin(), tune.module.end());
  // An empty path means the option was not given. A failed write ends the run at once, and files
  // written before it stay.
  if (!binary.empty() && !WriteFile(binary, bytes)) {
    std::cerr << "quorvelin_modbuild: cannot write " << binary << "\n";
    return 1;
  }
  if (!cpp.empty() && !WriteFile(cpp, CppSource(tune.module, header, source))) {
    std::cerr << "quorvelin_modbuild: cannot write " << cpp << "\n";
    return 1;
  }
  if (!timing.empty()) {
    std::ostringstream t;
    t << "bytes " << tune.module.size() << "\n"
      << "tick_rate " << tune.timing.tickRate << "\n"
      << "intro_ticks " << tune.timing.introTicks << "\n"
      << "loop_ticks " << tune.timing.loopTicks << "\n"
      << "loop_orders " << tune.timing.loopOrders << "\n";
    if (!WriteFile(timing, t.str())) {
      std::cerr << "quorvelin_modbuild: cannot write " << timing << "\n";
      return 1;
    }
  }
  return 0;
}
