#pragma once
// The board settings of a page: the site's quorvelin.toml beside index.html (the program's keys,
// plus the page's own submit_url and url_settings), then the page address's parameters
// board-name, board-number, guest-password and sound=yes|no. Checked by the program's own rules,
// with its messages. With `url_settings = false` the address cannot change the board's settings
// (a link could otherwise make the page name another board); sound stays the visitor's choice.

#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace host::web {

struct PageSettings {
  app::Settings board;
  std::string submitUrl;  // where the application file is also sent; empty: nowhere
  // What the visitor is told while the program runs: an address parameter the page does not
  // know (a misspelt name), or one the site does not let the address set.
  std::vector<std::string> notes;
};

// `configFile`: the site's quorvelin.toml as fetched, nullopt when the site has none; errors
// name it as `directory`/quorvelin.toml (just quorvelin.toml when `directory` is empty). No file is
// read or written. `parameters`: the address's parameters as "name=value", decoded; other names
// are noted and left alone. Returns the error text when a value is bad.
std::optional<std::string> ResolvePageSettings(const std::optional<std::string>& configFile,
                                               const std::vector<std::string>& parameters,
                                               const std::string& directory, PageSettings& out);

}  // namespace host::web
