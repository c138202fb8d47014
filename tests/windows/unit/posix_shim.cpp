// mkdtemp on the Windows C runtime: _mktemp_s fills the pattern with a
// name no file has, _mkdir makes it; another process may take the name in
// between, so a few names are tried.
#include "posix_shim.h"

#include <direct.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string>

extern "C" char* mkdtemp(char* pattern) {
  const std::string original = pattern;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::strcpy(pattern, original.c_str());
    if (_mktemp_s(pattern, original.size() + 1) != 0) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
