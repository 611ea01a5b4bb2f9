#pragma once
// Finds and loads the program's plug-ins (libquorvelin-*.so, each a shared module that the program
// opens with dlopen when it first needs it): one search for the build folder and for an installed
// copy, so every plug-in is found the same way wherever the program runs from.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::plugins {

// The folders a plug-in may be in.
struct PluginPlaces {
  std::filesystem::path executableDir;  // the running program's folder (the build folder)
  // The installed plug-in folder relative to the installed program's folder (../lib/quorvelin):
  // an installed tree still finds its plug-ins after it was moved or staged under DESTDIR.
  std::filesystem::path fromExecutable;
  std::filesystem::path installed;  // the installed plug-in folder (/usr/local/lib/quorvelin)

  // This process's folders: /proc/self/exe (the working directory when it cannot be read) and the
  // install folders the build was configured with.
  static PluginPlaces ForThisProgram();
};

// Where `fileName` is looked for, in this order, each folder once: beside the program, the
// installed folder as seen from the program's own folder, the installed folder.
std::vector<std::filesystem::path> PluginCandidates(const PluginPlaces& places,
                                                    std::string_view fileName);

// Opens the first candidate that exists (all its symbols bound now, none shared with later
// loads). nullptr when none exists or it fails to load, with `error` saying which files were
// tried or why the one found did not load (a library it needs is missing, say).
void* LoadPlugin(const PluginPlaces& places, std::string_view fileName, std::string& error);

}  // namespace host::plugins
