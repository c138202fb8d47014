// The order in which Windows' lstrcmpi puts texts of code page 1252, case
// ignored; the kernel stand-in's lstrcmpi gives it on other systems.
#pragma once

#include <string_view>

// Less than, equal to or greater than zero as a sorts before, with or after
// b; the texts need no terminating zero (a zero byte weighs nothing).
int compare_text_1252(std::string_view a, std::string_view b);
