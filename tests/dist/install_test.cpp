// `make install` staged under DESTDIR: every file in its place in the tree Debian and the FHS
// expect, the icon the size its folder says, the menu entry valid, and the installed program
// running from the staged tree, in its window under Xvfb with the installed plug-in.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/host/command_line/process.h"
#include "tests/host/command_line/xvfb.h"
#include "tests/support/temp_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using cli_test::Finished;
using cli_test::ProcessOptions;
using test_support::TempDirectory;

// The build installed with prefix /usr into `stage`. The component keeps the build folder's own
// install manifest, which `make uninstall` reads, as it was.
void InstallInto(const fs::path& stage) {
  ProcessOptions options;
  // CMake puts DESTDIR in front of the prefix, so files land in the stage's own usr folder and the
  // machine's /usr is left alone.
  options.setEnvironment = {{"DESTDIR", stage.string()}};
  const Finished run = cli_test::Run(
      {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", "/usr", "--component", "Unspecified"},
      options, 60s);
  // A failed ASSERT returns from this helper only, not from its caller, and it needs the function
  // to return void.
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Paths are kept relative to the root, as in usr/share/..., so they compare directly with the
    // expected names. Empty folders leave no trace in the set.
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// There is no leading slash: joining an absolute path to the stage with operator/ would drop the
// stage and point at the real system.
const std::string kProgram = std::string("usr/") + PROGRAM_DIR + "/quorvelin";
// The closing slash lets a file name be appended directly and keeps starts_with from matching a
// sibling folder whose name merely begins the same way.
const std::string kPlugins = std::string("usr/") + PLUGIN_DIR + "/";

// All tests of the suite share one staged install, made before the first of them and released
// after the last. They must leave the tree unchanged, or the result of one would depend on which
// ran before it.
class Installed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    stage_ = new TempDirectory("install");
    // stage_ has to be set first, since its path is the install target.
    InstallInto(stage_->Path());
  }
  static void TearDownTestSuite() {
    delete stage_;
    stage_ = nullptr;
  }
  static fs::path Staged(const std::string& path) { return stage_->Path() / path; }
  // Static because the suite-level set-up and tear-down have no fixture object; the suite owns the
  // pointer.
  static TempDirectory* stage_;
};
TempDirectory* Installed::stage_ = nullptr;

TEST_F(Installed, EveryFileIsInItsPlace) {
  const std::set<std::string> files = FilesUnder(stage_->Path());
  for (const std::string& expected : {
           kProgram,
           kPlugins + "libquorvelin-sdl.so",
           std::string("usr/share/man/man6/quorvelin.6"),
           std::string("usr/share/applications/quorvelin.desktop"),
           std::string("usr/share/icons/hicolor/256x256/apps/quorvelin.png"),
           std::string("usr/share/doc/quorvelin/README.md"),
           std::string("usr/share/doc/quorvelin/docs/main-menu.png"),
           std::string("usr/share/doc/quorvelin/examples/door-ssh-wrapper.sh"),
           std::string("usr/share/doc/quorvelin/examples/quorvelin-receive.service"),
       }) {
    // EXPECT rather than ASSERT, so one run lists every missing file.
    EXPECT_TRUE(files.count(expected)) << expected << " is not installed";
  }
  // Nothing anywhere else: only the program in the games folder, only plug-ins in their folder.
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (file == kProgram) continue;
    // Folder, extension and name prefix must all match: a libquorvelin-sdl.a in the plug-in folder
    // would be reported.
    const bool plugin = file.starts_with(kPlugins) && fs::path(file).extension() == ".so" &&
                        fs::path(file).filename().string().starts_with("libquorvelin-");
    // Anything below the doc folder is accepted, while the other three must match by their whole
    // path.
    const bool shared = file.starts_with("usr/share/doc/quorvelin/") ||
                        file == "usr/share/man/man6/quorvelin.6" ||
                        file == "usr/share/applications/quorvelin.desktop" ||
                        file == "usr/share/icons/hicolor/256x256/apps/quorvelin.png";
    EXPECT_TRUE(plugin || shared) << "installed outside its place";
  }
  // The mask leaves just the owner's execute bit, so the other permission bits may be anything.
  EXPECT_EQ(fs::status(Staged(kProgram)).permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  // README's pictures are where its links point.
  EXPECT_TRUE(fs::exists(Staged("usr/share/doc/quorvelin/docs/window-menu.png")));
}

TEST_F(Installed, TheIconIs256By256AndTheMenuEntryStartsTheWindow) {
  std::ifstream png(Staged("usr/share/icons/hicolor/256x256/apps/quorvelin.png"), std::ios::binary);
  // Twenty-four bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of
  // chunk type, then 4 each for width and height. A missing or short file leaves NULs here, and
  // the checks below fail without reading out of range.
  std::string head(24, '\0');
  png.read(head.data(), static_cast<std::streamsize>(head.size()));
  ASSERT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
  ASSERT_EQ(head.substr(12, 4), "IHDR");
  // PNG stores numbers with the high byte first: 00 00 01 00 gives 1 << 8 = 256. Each char goes
  // through uint8_t first, as a negative char would otherwise spread its sign over the higher
  // bits.
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
           uint32_t(uint8_t(head[at + 2])) << 8 | uint8_t(head[at + 3]);
  };
  EXPECT_EQ(be32(16), 256u);
  EXPECT_EQ(be32(20), 256u);

  const fs::path desktop = Staged("usr/share/applications/quorvelin.desktop");
  // An unreadable file becomes empty text, so each search below fails with a message.
  const std::string entry = test_support::ReadFile(desktop).value_or("");
  // The newlines at both ends make each search match a whole line, so an Exec line with a further
  // argument doesn't pass.
  for (const char* line : {"\nExec=quorvelin --window\n", "\nIcon=quorvelin\n",
                           "\nType=Application\n", "\nTerminal=false\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line << " not in\n" << entry;
  }
  // The validator is optional: where it isn't installed, this part is passed over and the test can
  // still succeed.
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    const Finished valid = cli_test::Run({"/usr/bin/desktop-file-validate", desktop.string()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    // Output is checked as well as the exit code, so a warning fails the test too.
    EXPECT_EQ(valid.out + valid.err, "");
  }
}

// Keeps the developer's session out of the run: settings come from the temporary folder, sound
// goes to SDL's dummy driver, and the unset variables can't steer SDL to another display or the
// loader to other libraries. Callers that need DISPLAY add it themselves.
ProcessOptions Clean(const TempDirectory& dir) {
  ProcessOptions o;
  o.directory = dir.Path().string();
  o.setEnvironment = {{"XDG_CONFIG_HOME", dir.Path().string()}, {"SDL_AUDIODRIVER", "dummy"}};
  o.unsetEnvironment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LD_LIBRARY_PATH"};
  return o;
}

TEST_F(Installed, TheInstalledProgramRunsAndItsWindowLoadsTheInstalledPlugIn) {
  TempDirectory dir;
  const Finished version = cli_test::Run({Staged(kProgram).string(), "--version"}, Clean(dir));
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.out, std::string("quorvelin ") + VERSION + "\n");

  cli_test::Xvfb x;
  // The skip comes after the version checks, so those run even on a machine without Xvfb.
  if (x.Display().empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
  ProcessOptions options = Clean(dir);
  // The program and xdotool share these options, so both talk to the same X server.
  options.setEnvironment.emplace_back("DISPLAY", x.Display());
  cli_test::Process window({Staged(kProgram).string(), "--window", "--no-sound"}, options);
  // With --sync xdotool waits for a match, so no polling is needed; the 20 seconds bound that
  // wait. The anchors demand the exact title.
  const Finished found = cli_test::Run(
      {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorvelin$"}, options, 20s);
  ASSERT_EQ(found.exitCode, 0) << "no window appeared: " << window.Err() << found.err;
  // The plug-in the window runs from is the staged one, not one installed on this machine.
  std::ifstream maps("/proc/" + std::to_string(window.Pid()) + "/maps");
  // Read to the end of the stream, because files under /proc report a size of zero.
  const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
  // The kernel lists mapped files by their resolved paths, so symbolic links in the temporary path
  // must be resolved before the search.
  const std::string plugin = fs::canonical(Staged(kPlugins + "libquorvelin-sdl.so")).string();
  EXPECT_NE(mapped.find(plugin), std::string::npos) << plugin << " is not mapped";
  window.Signal(SIGTERM);
  EXPECT_EQ(window.WaitExit(20s), 128 + SIGTERM) << window.Err();
}

TEST_F(Installed, WithoutItsPlugInTheWindowSaysWhereItLooked) {
  // The program is expected to look in this folder too, so a plug-in there would be found and the
  // failure under test would not happen.
  if (fs::exists(fs::path(INSTALLED_PLUGIN_DIR) / "libquorvelin-sdl.so")) {
    GTEST_SKIP() << "a plug-in is installed on this machine in " << INSTALLED_PLUGIN_DIR;
  }
  // A copy of the staged program without the plug-in beside the staged tree's folders.
  TempDirectory bare("bare"), dir;
  // copy_file doesn't create parent folders.
  fs::create_directories(bare / PROGRAM_DIR);
  fs::copy_file(Staged(kProgram), bare / PROGRAM_DIR / "quorvelin");
  ProcessOptions options = Clean(dir);
  options.setEnvironment.emplace_back("DISPLAY", ":0");
  const Finished run = cli_test::Run(
      {(bare / PROGRAM_DIR / "quorvelin").string(), "--window", "--no-sound"}, options);
  EXPECT_EQ(run.exitCode, 69) << run.err;
  // The message must name the file and all three folders searched. lexically_normal folds any ".."
  // steps as text, without needing the folder to exist.
  for (const std::string& text : {std::string("libquorvelin-sdl.so"), (bare / PROGRAM_DIR).string(),
                                  (bare.Path() / PLUGIN_DIR).lexically_normal().string(),
                                  std::string(INSTALLED_PLUGIN_DIR)}) {
    EXPECT_NE(run.err.find(text), std::string::npos) << text << " not in: " << run.err;
  }
}

}  // namespace
