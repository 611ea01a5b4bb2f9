// The plug-in search: beside the program first (the build folder), then the installed folder as
// seen from the program (a staged or moved install), then the installed folder; the first file
// found is the one loaded, and a failure names the files tried or why the one found did not load.

#include "host/plugins/plugin_search.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace host::plugins {
namespace {

namespace fs = std::filesystem;
using test_support::TempDirectory;

TEST(PluginSearch, CandidatesComeInOrderEachOnce) {
  struct Case {
    const char* what;
    PluginPlaces places;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the build folder",
       {"/src/build", "../lib/quorvelin", "/usr/local/lib/quorvelin"},
       {"/src/build/libquorvelin-x.so", "/src/lib/quorvelin/libquorvelin-x.so",
        "/usr/local/lib/quorvelin/libquorvelin-x.so"}},
      {"installed: the relative place is the installed one, listed once",
       {"/usr/games", "../lib/x86_64-linux-gnu/quorvelin", "/usr/lib/x86_64-linux-gnu/quorvelin"},
       {"/usr/games/libquorvelin-x.so", "/usr/lib/x86_64-linux-gnu/quorvelin/libquorvelin-x.so"}},
      {"staged under DESTDIR",
       {"/tmp/stage/usr/games", "../lib/quorvelin", "/usr/lib/quorvelin"},
       {"/tmp/stage/usr/games/libquorvelin-x.so", "/tmp/stage/usr/lib/quorvelin/libquorvelin-x.so",
        "/usr/lib/quorvelin/libquorvelin-x.so"}},
      {"no install folders", {"/opt/q", "", ""}, {"/opt/q/libquorvelin-x.so"}},
      {"an absolute relative folder is not taken relative",
       {"/opt/q", "/etc", ""},
       {"/opt/q/libquorvelin-x.so"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const fs::path& p : PluginCandidates(c.places, "libquorvelin-x.so")) {
      got.push_back(p.string());
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(PluginSearch, ThisProgramsPlacesAreItsFolderAndTheBuildsInstallFolders) {
  const PluginPlaces places = PluginPlaces::ForThisProgram();
  EXPECT_EQ(places.executableDir, fs::canonical("/proc/self/exe").parent_path());
  EXPECT_TRUE(places.fromExecutable.is_relative()) << places.fromExecutable;
  EXPECT_TRUE(places.installed.is_absolute()) << places.installed;
  // From the installed program's folder the relative place leads to the installed folder.
  EXPECT_EQ(places.installed.filename(), "quorvelin");
}

TEST(PluginSearch, TheFirstFileFoundIsLoadedAndFailuresSayWhy) {
  TempDirectory beside("beside"), installed("installed");
  const fs::path plugin = fs::path(SDL_PLUGIN);
  const std::string name = plugin.filename().string();
  const PluginPlaces places{beside.Path(), "../nowhere", installed.Path()};

  // Nowhere: every folder tried is named.
  std::string error;
  EXPECT_EQ(LoadPlugin(places, name, error), nullptr);
  for (const fs::path& dir :
       {beside.Path(), beside.Path().parent_path() / "nowhere", installed.Path()}) {
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
  }
  EXPECT_NE(error.find(name), std::string::npos) << error;

  // In the installed folder only: found there.
  fs::copy_file(plugin, installed / name);
  error.clear();
  void* handle = LoadPlugin(places, name, error);
  ASSERT_NE(handle, nullptr) << error;
  EXPECT_NE(dlsym(handle, "QuorvelinRunInWindow"), nullptr);

  // A broken file beside the program is the one taken, and its loader's reason is given.
  beside.Write(name, "not a shared object\n");
  error.clear();
  EXPECT_EQ(LoadPlugin(places, name, error), nullptr);
  EXPECT_NE(error.find("cannot load " + (beside / name).string() + ": "), std::string::npos)
      << error;
  EXPECT_GT(error.size(), ("cannot load " + (beside / name).string() + ": ").size()) << error;
}

}  // namespace
}  // namespace host::plugins
