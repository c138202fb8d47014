// docs/scripts.md, the reference of the script language, as the build
// embedded it (scripts_reference.cpp is generated from the file).
#pragma once

#include <string_view>

namespace ventarw::cli {

extern const std::string_view kScriptsReference;

}  // namespace ventarw::cli
