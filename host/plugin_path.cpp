/*
 * A plug-in's path is built from the folder /proc/self/exe points into, without checking that the
 * file exists.
 */
#include "host/plugin_path.h"

#include <system_error>

namespace host {

std::filesystem::path PluginPath(std::string_view fileName) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path(".") : exe.parent_path()) / fileName;
}

}  // namespace host
