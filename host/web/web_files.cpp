#include "host/web/web_files.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "host/web/web_page.h"

namespace host::web {

WebFiles::WebFiles(pc::Dos& dos) : dos_(dos) {
  dos_.faultHook = [this](pc::DosOperation operation, std::string_view name) -> uint16_t {
    if (operation == pc::DosOperation::Rename) renamed_ = std::string(name);
    return pc::dos_error::kNone;
  };
}

WebFiles::~WebFiles() { dos_.faultHook = nullptr; }

void WebFiles::Offer() {
  if (!renamed_) return;
  const std::string name = std::move(*renamed_);
  renamed_.reset();
  // A rename that failed left nothing under the name.
  if (!dos_.Exists(name)) return;
  std::ifstream in(dos_.Directory() / name, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  quorvelin_file_written(name.c_str(), bytes.data(), bytes.size());
}

}  // namespace host::web
