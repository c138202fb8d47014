// The plain C floor: the file work that the dialog builder and the answer
// writer cannot do without, done as the fastest plain C program does it:
// read() of 64 KiB blocks, memchr for line ends, each line's fields found in
// one pass over the block in place, and the answers handed to write() from a
// buffer of its own. None of the module's code or of our DOS text files runs.
#pragma once

#include "bench/engine/floors.h"

#include <cstdint>
#include <string>

// The same work as process_floor and dialog_floor (floors.h), over the same
// bytes: text up to a Ctrl-Z, every carriage return dropped, lines ended by a
// line feed and cut after 499 characters as our reader cuts them, a zero
// ending a line's text. DOS names are "C:\A\B" or "A\B", found as drive_c/A/B.
std::uint64_t c_process_floor(const std::string& drive_c, const char* dialog_script, FloorCount* count = nullptr);
std::uint64_t c_dialog_floor(const std::string& drive_c, const char* result_script, const AnswerPlan& answers,
                             bool el_flushes, FloorCount* count = nullptr);
