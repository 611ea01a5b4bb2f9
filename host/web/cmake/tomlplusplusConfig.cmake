# toml++ for the web build: Debian's headers used header-only (its shared library is for the
# host), without the host's other headers on the include path.
if(NOT TARGET tomlplusplus::tomlplusplus)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  set_target_properties(
    tomlplusplus::tomlplusplus
    PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${QUORVELIN_WEB_HEADERS}"
               INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1;TOML_EXCEPTIONS=1;TOML_ENABLE_FORMATTERS=0")
endif()
set(tomlplusplus_FOUND TRUE)
