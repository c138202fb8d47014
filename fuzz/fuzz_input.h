// What every fuzz target shares: an input cut into named files, a scratch
// folder mapped as drive C: and reset for each input, and the check of the
// process's file descriptors that shows a handle left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// One file of an input. An input is the first file's bytes, then any number
// of files each introduced by a line "@@NAME" at the start of a line: the
// bytes after that line, up to the next such line, are the file NAME.
struct InputFile {
  std::string name;  // empty for the first file
  std::string_view bytes;
};
std::vector<InputFile> split_input(const std::uint8_t* data, std::size_t size);

// The bytes of the file `name` of a split input, or empty.
std::string_view find_file(const std::vector<InputFile>& files, std::string_view name);

// The file of an input that holds the fuzz host's answers instead of a file
// of the module's.
inline constexpr std::string_view kHostAnswers = "HOST";

// A folder for the module's files, made once per process in a memory file
// system when there is one. It becomes drive C:, the only drive, so that no
// name a script holds can reach a file outside it.
class Scratch {
 public:
  static Scratch& instance();
  const std::string& path() const { return path_; }
  // Empties the folder and writes the files given, the first one under
  // first_name; the host's answers and any name that is not a plain file
  // name of up to 12 characters are left out.
  void reset(const std::vector<InputFile>& files, std::string_view first_name);
  // Writes one file, replacing any file of that name.
  void write(std::string_view name, std::string_view bytes);

 private:
  Scratch();
  ~Scratch();
  std::string path_;
};

// The lowest file descriptor number free now. Descriptors are handed out
// lowest first, so a file left open by a run makes this number differ after
// it: two system calls, where listing /proc/self/fd costs a directory walk.
int lowest_free_descriptor();

// Ends the process with a message when a target's own check fails: a finding.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz

// A check of a fuzz target; unlike assert it stays in every build.
#define FUZZ_CHECK(condition)                   \
  do {                                          \
    if (!(condition)) ::fuzz::fail(#condition); \
  } while (0)
