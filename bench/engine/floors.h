// The floor with our own reader: the file work that the dialog builder and the
// answer writer cannot do without, done with the same DOS text reader and
// writer as the engine and with each line split into its fields once. Beside
// the plain C floor (c_floor.h) it shows what our reader and writer cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a floor run went through; counted only when asked for. The input
// counts are the same for every floor over the same files.
struct FloorCount {
  std::uint64_t lines = 0;       // script lines read
  std::uint64_t bytes_read = 0;  // script and list characters as the reader hands them, one per line end
  std::uint64_t list_reads = 0;  // list files read through
  // The answers.
  std::uint64_t bytes_written = 0;  // answer bytes handed on
  std::uint64_t line_ends = 0;      // EL line ends met, each one of the answers' CR LFs
  std::uint64_t writes = 0;         // write() calls (the plain C floor counts its own; ours leaves 0)
};

// Whether two runs read the same lines and bytes of the same files.
bool same_input(const FloorCount& a, const FloorCount& b);

// What one engine call writes into the answers file and where EL hands it to
// the system: the offset just past each CR LF, in order. No command but EL
// writes a line feed (a text never holds one), so every CR LF is one of EL's.
struct AnswerPlan {
  std::string bytes;
  std::vector<std::size_t> line_ends;
};
AnswerPlan answer_plan(std::string bytes);

// Reads the dialog script and, for each LB, LM and CL line, its list file
// (field 7) line by line. Gives a checksum of the fields seen.
std::uint64_t process_floor(const char* dialog_script, FloorCount* count = nullptr);

// Reads the result script, opens the answers file its header names for
// appending, reads the list file (field 3) of each LB and LM line, and writes
// the plan's bytes: at each EL line, up to as many of its line ends as the
// line's count; the rest at the end. With `el_flushes` each of those line ends
// is flushed to the system at once, as EL flushes them.
std::uint64_t dialog_floor(const char* result_script, const AnswerPlan& answers, bool el_flushes,
                           FloorCount* count = nullptr);
