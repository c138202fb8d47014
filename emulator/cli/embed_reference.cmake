# Writes OUTPUT, a C++ file holding the bytes of INPUT (docs/scripts.md) as
# kScriptsReference, for `ventarw help scripts`.
cmake_minimum_required(VERSION 3.25)
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# One initialiser line per 32 bytes keeps the generated file readable.
string(REGEX REPLACE "(('[^']*',){32})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from docs/scripts.md; do not edit.\n"
  "#include \"emulator/cli/scripts_reference.h\"\n\n"
  "namespace ventarw::cli {\n\nnamespace {\n\nconstexpr char kBytes[] = {\n  ${bytes}};\n\n}  // namespace\n\n"
  "const std::string_view kScriptsReference(kBytes, ${size});\n\n}  // namespace ventarw::cli\n")
