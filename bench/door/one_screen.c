/* The floor of a door's start: a plain C program that draws one 80 x 25
 * screen of the kind the door's first screen is (a colour per row, cursor
 * moves, the cursor shown at the end) in one write, and exits. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  static char screen[16384];
  int n = snprintf(screen, sizeof screen, "\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
  for (int row = 1; row <= 25; ++row) {
    n += snprintf(screen + n, sizeof screen - (size_t)n, "\x1b[%d;1H\x1b[0;30;47m", row);
    memset(screen + n, row % 2 ? ' ' : '-', row == 25 ? 79 : 80);
    n += row == 25 ? 79 : 80;
  }
  n += snprintf(screen + n, sizeof screen - (size_t)n, "\x1b[0m\x1b[5;10H\x1b[?25h");
  return write(STDOUT_FILENO, screen, (size_t)n) == n ? 0 : 1;
}
