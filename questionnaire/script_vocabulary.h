// The command codes of the two script kinds and the variable names of the
// three tables, in their order of comparison, for tools that read scripts
// the way the module does.
#pragma once

#include <string_view>
#include <vector>

std::vector<std::string_view> dialog_command_codes();
std::vector<std::string_view> result_command_codes();
std::vector<std::string_view> output_codes();
std::vector<std::string_view> user_variable_names();
std::vector<std::string_view> system_variable_names();
std::vector<std::string_view> assignment_names();
