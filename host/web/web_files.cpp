#include "host/web/web_files.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "host/web/web_page.h"

namespace host::web {

void WebFiles::Offer() {
  if (!renamed_) return;
  const std::string name = std::move(*renamed_);
  renamed_.reset();
  // Gone again already (the program deleted it): nothing to offer.
  std::ifstream in(dos_.Directory() / name, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  quorvelin_file_written(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace host::web
