// Each registration answer set ends with the example's "end of record" line,
// and the About box of a benchmark caller holds its marker.
#include "workspace.h"

#include "emulator/core/user_record.h"
#include "emulator/store/sqlite_store.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kEndOfRecord = "end of record";
constexpr const char* kMarker = "load caller ";
constexpr const char* kMarkerEnd = " was here";

}  // namespace

Workspace::Workspace(const fs::path& examples) {
  // mkdtemp writes the final name over the X's in place, so the pattern must be a mutable string
  // and root_ is set only afterwards. drive() and database() depend on root_.
  std::string pattern = (fs::temp_directory_path() / "ventarw-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  fs::copy(examples / "registration", drive(), fs::copy_options::recursive);
  ventarw::UserRecord user;
  user.ID = 1000;
  user.FIRST = "Bench";
  user.LAST = "Caller";
  // The store is a temporary, gone at the end of this statement, so the benchmark does not keep
  // the database open through it.
  ventarw::SqliteStore(database().string()).save_users({user});
}

Workspace::~Workspace() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::map<std::string, unsigned> Workspace::answer_sets() const {
  std::ifstream in(drive() / "ANSWERS.TXT", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::map<std::string, unsigned> sets;
  std::size_t from = 0;
  // Text after the last end line belongs to no finished record and is not counted. A file that
  // cannot be read gives an empty map.
  for (std::size_t end = text.find(kEndOfRecord); end != std::string::npos; end = text.find(kEndOfRecord, from)) {
    const std::string_view record(text.data() + from, end - from);
    const std::size_t at = record.find(kMarker);
    // The key is the whole marker text. With "load caller 7 was here" at 20, the ending is found
    // at 33, and 33 + 9 - 20 gives its 22 characters.
    ++sets[at == std::string_view::npos
               ? ""
               : std::string(record.substr(at, record.find(kMarkerEnd, at) + std::strlen(kMarkerEnd) - at))];
    // One past the start of the end line is enough to keep the search from finding it again; its
    // remainder falls into the next record, where only the marker is looked for.
    from = end + 1;
  }
  return sets;
}

std::size_t Workspace::answer_count() const {
  std::size_t count = 0;
  for (const auto& [mark, times] : answer_sets()) count += times;
  return count;
}
