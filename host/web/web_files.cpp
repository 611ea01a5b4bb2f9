#include "host/web/web_files.h"

#include <cstdint>
#include <cstdio>

#include "host/web/web_page.h"

namespace host::web {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

void WebFiles::Offer() {
  if (!renamed_) return;
  const std::string name = std::move(*renamed_);
  renamed_.reset();
  // Gone again already (the program deleted it): nothing to offer.
  const std::optional<std::string> bytes = ReadWholeFile(dos_.Directory() / name);
  if (!bytes) return;
  quorvelin_file_written(name.c_str(), reinterpret_cast<const uint8_t*>(bytes->data()),
                         bytes->size());
}

}  // namespace host::web
