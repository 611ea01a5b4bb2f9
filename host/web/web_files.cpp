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

}  // namespace host::web
