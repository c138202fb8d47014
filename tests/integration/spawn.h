// Runs a program as a user would from a shell: in a given folder, with
// standard input from a text, and standard output and error captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Outcome {
  int exit_code = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const std::string& input = "");
