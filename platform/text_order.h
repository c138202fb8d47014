// The order in which Windows' lstrcmpi puts texts of code page 1252, case
// ignored; the kernel stand-in's lstrcmpi gives it on other systems.
#pragma once

// Less than, equal to or greater than zero as a sorts before, with or after b.
int compare_text_1252(const char* a, const char* b);
