#pragma once
// Where the program's plug-ins are found: beside the executable (the build directory, or where
// the package installs the program), else the current directory.

#include <filesystem>
#include <string_view>

namespace host {

std::filesystem::path PluginPath(std::string_view fileName);

}  // namespace host
