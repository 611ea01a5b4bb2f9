# Writes a file's bytes as a C++ array: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}.\n#include <cstdint>\n#include <span>\n\nnamespace host::web {\nextern const std::span<const uint8_t> ${NAME};\nnamespace {\nconst uint8_t kBytes[] = {\n${bytes}};\n}\nconst std::span<const uint8_t> ${NAME}{kBytes, sizeof kBytes};\n}  // namespace host::web\n")
