// The floors: the file work that the dialog builder and the answer writer
// cannot do without, done with the same DOS text reader and writer and with
// each line split into its fields once. An engine's cost over its floor is
// what its own code adds.
#pragma once

#include <cstddef>
#include <cstdint>

// What a floor run went through; counted only when asked for.
struct FloorCount {
  std::uint64_t lines = 0;       // script lines read
  std::uint64_t bytes_read = 0;  // script and list bytes, line feeds included
  std::uint64_t list_reads = 0;  // list files read through
};

// Reads the dialog script and, for each LB, LM and CL line, its list file
// (field 7) line by line. Gives a checksum of the fields seen.
std::uint64_t process_floor(const char* dialog_script, FloorCount* count = nullptr);

// Reads the result script, opens the answers file its header names for
// appending, reads the list file (field 3) of each LB and LM line, and
// writes `answer_bytes` bytes spread over the command lines. With
// `el_flushes` it also hands the answers to the system as often as EL asks.
std::uint64_t dialog_floor(const char* result_script, std::uint64_t answer_bytes, std::uint64_t command_lines,
                           bool el_flushes, FloorCount* count = nullptr);
