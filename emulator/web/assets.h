// The front end's own files (style sheet, script), embedded in the program so
// that `ventarw serve` needs nothing installed beside it and no build step.
#pragma once

#include <cstddef>
#include <string_view>

namespace ventarw::web {

struct Asset {
  std::string_view name;  // served as /static/NAME
  std::string_view content_type;
  std::string_view bytes;
};

extern const Asset kAssets[];
extern const std::size_t kAssetCount;

inline const Asset* find_asset(std::string_view name) {
  for (std::size_t i = 0; i < kAssetCount; ++i)
    if (kAssets[i].name == name) return &kAssets[i];
  return nullptr;
}

}  // namespace ventarw::web
