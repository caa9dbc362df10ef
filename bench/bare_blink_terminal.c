/* The floor of the terminal program's hint blink: what a program must do at
 * the least to blink one number in a terminal every 20 ms and still answer a
 * key at once. Per step one ppoll on standard input with a 20 ms time out
 * (a read when a key comes) and one write of the blink step's bytes: back
 * over the number, its next colour, its digits ("\b\b\033[93m42", 9 bytes,
 * the colours taken in turn as the hint takes them).
 * Ends after `seconds` (default 3600) or at 'q'. Used by bench/blink_floor.sh. */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 3600.0;
  struct termios saved, raw;
  const int tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  /* The screen once, as the playfield's number stands: at row 12, column 20. */
  const char *start = "\033[?1049h\033[2J\033[12;20H\033[91;44m42";
  if (write(STDOUT_FILENO, start, strlen(start)) < 0) return 1;
  static const char colours[][3] = {"91", "92", "93", "94", "95", "96", "97", "31",
                                    "32", "33", "34", "35", "36", "37", "90"};
  const size_t ncolours = sizeof colours / sizeof colours[0];
  struct timespec begin, now;
  clock_gettime(CLOCK_MONOTONIC, &begin);
  int wake[2];
  if (pipe(wake) != 0) return 1;
  for (size_t step = 0;; ++step) {
    struct pollfd fds[2] = {{wake[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const struct timespec wait = {0, 20 * 1000 * 1000};
    if (ppoll(fds, 2, &wait, NULL) > 0 && fds[1].revents != 0) {
      char key[64];
      const ssize_t n = read(STDIN_FILENO, key, sizeof key);
      if (n <= 0 || memchr(key, 'q', (size_t)n) != NULL) break;
    }
    char bytes[16];
    const int len = snprintf(bytes, sizeof bytes, "\b\b\033[%sm42", colours[step % ncolours]);
    if (write(STDOUT_FILENO, bytes, (size_t)len) < 0) break;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if ((double)(now.tv_sec - begin.tv_sec) + (now.tv_nsec - begin.tv_nsec) / 1e9 > seconds) break;
  }
  const char *end = "\033[0m\033[?1049l";
  if (write(STDOUT_FILENO, end, strlen(end)) < 0) return 1;
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
