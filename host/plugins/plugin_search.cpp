/*
 * Turns a plug-in's file name into an ordered, duplicate-free list of paths and opens the first
 * one that exists. ForThisProgram supplies the folders, PluginCandidates joins them with the name,
 * and LoadPlugin walks the result.
 */
#include "host/plugins/plugin_search.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>

namespace host::plugins {

namespace fs = std::filesystem;

PluginPlaces PluginPlaces::ForThisProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return {ec ? fs::path(".") : exe.parent_path(), QUORVELIN_PLUGIN_DIR_FROM_PROGRAM,
          QUORVELIN_PLUGIN_DIR};
}

std::vector<fs::path> PluginCandidates(const PluginPlaces& places, std::string_view fileName) {
  std::vector<fs::path> found;
  auto add = [&](const fs::path& dir) {
    if (dir.empty()) return;
    // Normalising works on the text alone: bin/../lib/x and lib/x become equal and the second is
    // dropped, while symbolic links are not followed.
    const fs::path candidate = (dir / fileName).lexically_normal();
    if (std::find(found.begin(), found.end(), candidate) == found.end()) {
      found.push_back(candidate);
    }
  };
  add(places.executableDir);
  if (!places.fromExecutable.empty() && places.fromExecutable.is_relative()) {
    add(places.executableDir / places.fromExecutable);
  }
  add(places.installed);
  return found;
}

void* LoadPlugin(const PluginPlaces& places, std::string_view fileName, std::string& error) {
  std::string tried;
  for (const fs::path& path : PluginCandidates(places, fileName)) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + path.parent_path().string();
      continue;
    }
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // An existing file that fails to load ends the search, so its error is reported instead of a
    // later folder being tried.
    const char* why = dlerror();
    error = "cannot load " + path.string() + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  error = "cannot find " + std::string(fileName) + " in " + tried;
  return nullptr;
}

}  // namespace host::plugins
