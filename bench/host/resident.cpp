// The kernel writes both figures in KiB ("VmRSS:   12345 kB").
#include "resident.h"

#include <fstream>
#include <stdexcept>
#include <string>

Resident resident_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  if (!in) throw std::runtime_error("no /proc status for process " + std::to_string(pid));
  // Columns: the line's key, where its figure goes.
  const struct {
    const char* key;
    std::uint64_t Resident::*field;
  } kKeys[] = {{"VmRSS:", &Resident::rss_kib}, {"VmHWM:", &Resident::hwm_kib}};
  Resident r;
  for (std::string key; in >> key;) {
    for (const auto& k : kKeys)
      if (key == k.key) in >> r.*k.field;
    std::getline(in, key);
  }
  return r;
}
