# CLI11 for the web build: Debian's header-only CLI11, without the host's other headers on the
# include path (the browser build uses Emscripten's own C and C++ library headers).
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                "${QUORVELIN_WEB_HEADERS}")
endif()
set(CLI11_FOUND TRUE)
