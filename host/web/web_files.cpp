#include "host/web/web_files.h"

#include <cstdint>

#include "host/web/web_page.h"

namespace host::web {

void WebFiles::Offer() {
  if (!renamed_) return;
  const std::string name = std::move(*renamed_);
  renamed_.reset();
  // Gone again already (the program deleted it): nothing to offer.
  const std::optional<std::string> bytes = drive_.Read(name);
  if (!bytes) return;
  quorvelin_file_written(name.c_str(), reinterpret_cast<const uint8_t*>(bytes->data()),
                         bytes->size());
}

std::optional<std::string> WebFiles::HandOver(std::string_view name) {
  const std::string file(name);
  const std::optional<std::string> bytes = drive_.Read(file);
  if (!bytes) return std::nullopt;
  // The page checks the board's name for a DOS 8.3 name before it writes it here.
  char saved[16] = {};
  if (!quorvelin_submit(file.c_str(), reinterpret_cast<const uint8_t*>(bytes->data()),
                        bytes->size(), saved, sizeof saved)) {
    return std::nullopt;
  }
  return saved[0] != 0 ? std::string(saved) : file;
}

}  // namespace host::web
