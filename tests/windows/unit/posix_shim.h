// The few POSIX calls the unit tests use that the Windows C runtime lacks,
// put in front of every unit test source of the Windows build.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif
// Makes a new folder from a pattern ending in XXXXXX; gives the pattern, or
// null when no folder could be made.
char* mkdtemp(char* pattern);
#ifdef __cplusplus
}
#endif
