// Test-only program: runs a command on a terminal that stops reading, the
// way a stalled ssh connection or a frozen terminal window treats a
// program, and then signals it.
//
//   stalled_terminal WAY STEPS -- COMMAND [ARGS...]
//
// STEPS (comma-separated) bring the program to a phase while the terminal
// still reads: "~TEXT" waits until the output, escape sequences and spaces
// left out, holds TEXT; "quiet" waits until nothing more has come for a
// while (a phase that shows its screen and waits); "fill" fills the
// terminal's output buffer from
// outside (for a phase that writes nothing itself); "Escape", "F5" and
// "F6" are sent as their escape sequences; anything else is typed as it is. After the
// last step nobody reads the terminal.
//
// WAY is one signal or several joined by '+', sent in turn: a name (TERM,
// HUP, INT, TSTP, ...) sent with kill, or "^C" typed on the terminal. After
// a stop signal the program must stop; the next signal is sent with SIGCONT
// after it, as a shell's kill does to a stopped job. The command runs as
// the job of a small shell of this program's, so that a stop can stop it.
//
// Prints, one per line:
//   blocked yes|no     the program sat in write(2) before the first signal
//   stopped yes|no     after each stop signal: the program stopped
//   status N           what a shell would report: the exit code, or 128 + signal
//   termios same|changed  the terminal's modes after, against before
//   screen left yes|no   the last bytes written end the mouse reports, leave
//                        the alternate screen and show the cursor
// Exits 0 when it could run the command to its end, 1 otherwise.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be busy with other work.
constexpr auto kPatience = 60s;

// TERM or SIGTERM.
int SignalNumber(std::string name) {
  if (name.rfind("SIG", 0) == 0) name.erase(0, 3);
  for (int s = 1; s < NSIG; ++s) {
    const char* abbrev = sigabbrev_np(s);
    if (abbrev != nullptr && name == abbrev) return s;
  }
  return -1;
}

bool IsStop(int signo) { return signo == SIGTSTP || signo == SIGTTIN || signo == SIGTTOU; }

// Whether the process sits in write(2), from the system call /proc shows.
bool BlockedInWrite(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  in >> number;
  return in && number == SYS_write;
}

std::string KeyBytes(const std::string& key) {
  if (key == "Escape") return "\033";
  if (key == "F5") return "\033[15~";
  if (key == "F6") return "\033[17~";
  return key;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::vector<std::string> Split(const char* text, char separator) {
  std::vector<std::string> parts;
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, separator);
    const std::string part = end ? std::string(p, end) : std::string(p);
    if (!part.empty()) parts.push_back(part);
    if (!end) break;
    p = end + 1;
  }
  return parts;
}

// The text of the output: escape sequences and spaces left out.
std::string TextOf(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\033' && i + 1 < bytes.size()) {
      if (bytes[i + 1] == '[') {
        i += 2;
        while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      } else if (bytes[i + 1] == '(' || bytes[i + 1] == ')') {
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c != ' ' && static_cast<unsigned char>(c) >= 0x20) text.push_back(c);
  }
  return text;
}

// The command as the job of a shell: a process group of its own in the
// foreground of the terminal's session, its parent the shell, which reports
// its stops ('S' on `report`) and ends with its status as a shell gives it.
[[noreturn]] void Shell(int slave, int master, int report, char** command) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  close(master);
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    signal(SIGTTOU, SIG_DFL);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    close(report);
    execvp(command[0], command);
    _exit(127);
  }
  setpgid(job, job);
  close(slave);
  if (write(report, &job, sizeof job) != sizeof job) _exit(1);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(1);
    if (WIFSTOPPED(status)) {
      const char stopped = 'S';
      if (write(report, &stopped, 1) != 1) _exit(1);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: stalled_terminal WAY STEPS -- COMMAND [ARGS...]\n");
    return 1;
  }
  std::vector<int> signals;
  for (const std::string& name : Split(argv[1], '+')) {
    const int signo = name == "^C" ? 0 : SignalNumber(name);
    if (signo < 0) {
      std::fprintf(stderr, "stalled_terminal: unknown signal %s\n", name.c_str());
      return 1;
    }
    signals.push_back(signo);
  }
  const std::vector<std::string> steps = Split(argv[2], ',');

  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  termios before{};
  tcgetattr(slave, &before);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    std::perror("pipe");
    return 1;
  }
  const pid_t shell = fork();
  if (shell == 0) {
    close(pipe_fds[0]);
    Shell(slave, master, pipe_fds[1], argv + 4);
  }
  close(pipe_fds[1]);
  const int report = pipe_fds[0];
  pid_t pid = -1;
  if (read(report, &pid, sizeof pid) != sizeof pid) {
    std::fprintf(stderr, "stalled_terminal: the command did not start\n");
    return 1;
  }

  // The steps, reading the terminal meanwhile.
  std::string output;
  auto read_some = [&](std::chrono::milliseconds wait) {
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  };
  for (const std::string& step : steps) {
    if (step[0] == '~') {
      const std::string want = step.substr(1);
      const auto deadline = Clock::now() + kPatience;
      size_t seen = 0;
      while (TextOf(output.substr(seen)).find(want) == std::string::npos) {
        if (Clock::now() > deadline) {
          std::printf("step timeout %s\n", step.c_str());
          kill(pid, SIGKILL);
          return 1;
        }
        read_some(20ms);
      }
      seen = output.size();
      output.clear();  // the next wait looks at what comes after
      continue;
    }
    if (step == "quiet") {
      const auto deadline = Clock::now() + kPatience;
      for (size_t had = output.size() + 1; had != output.size() && Clock::now() < deadline;) {
        had = output.size();
        read_some(300ms);
      }
      continue;
    }
    if (step == "fill") {
      // From a descriptor of our own: the program's stays as it is.
      const int writer = open(ptsname(master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
      const std::string junk(4096, 'x');
      while (writer >= 0 && write(writer, junk.data(), junk.size()) > 0) {
      }
      if (writer >= 0) close(writer);
      continue;
    }
    const std::string bytes = KeyBytes(step);
    if (write(master, bytes.data(), bytes.size()) < 0) break;
  }
  output.clear();

  // Nobody reads the terminal: a program with more to write waits in write.
  // (A buffer filled from outside blocks the next write, if the phase
  // writes at all: the hint's next blink, computer play's next move.)
  bool blocked = false;
  for (const auto deadline = Clock::now() + 10s; !blocked;) {
    blocked = BlockedInWrite(pid);
    if (blocked || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(20ms);
  }
  std::printf("blocked %s\n", blocked ? "yes" : "no");

  bool continue_next = false;
  for (const int signo : signals) {
    if (signo > 0) {
      kill(pid, signo);
    } else {
      const char ctrl_c = 3;
      if (write(master, &ctrl_c, 1) < 0) std::perror("write");
    }
    if (continue_next) kill(pid, SIGCONT);
    continue_next = false;
    if (IsStop(signo)) {
      pollfd in{report, POLLIN, 0};
      char stopped = 0;
      const bool stop_seen = poll(&in, 1, 30'000) > 0 && read(report, &stopped, 1) == 1;
      std::printf("stopped %s\n", stop_seen && stopped == 'S' ? "yes" : "no");
      continue_next = true;
    }
  }
  if (continue_next) kill(pid, SIGCONT);

  int status = 0;
  bool ended = false;
  for (const auto deadline = Clock::now() + 30s; !ended && Clock::now() < deadline;) {
    ended = waitpid(shell, &status, WNOHANG) == shell;
    if (!ended) std::this_thread::sleep_for(10ms);
  }
  if (!ended) {
    std::printf("status timeout\n");
    kill(pid, SIGKILL);
    waitpid(shell, &status, 0);
    return 1;
  }
  std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));

  termios after{};
  tcgetattr(slave, &after);
  std::printf("termios %s\n", SameModes(before, after) ? "same" : "changed");

  // What the terminal holds now ends with the way back.
  std::string tail;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    tail.append(buffer, static_cast<size_t>(n));
  }
  const size_t mouse = tail.rfind("\033[?1000l");
  const size_t leave = tail.rfind("\033[?1049l");
  const size_t cursor = tail.rfind("\033[?25h");
  const bool left = mouse != std::string::npos && leave != std::string::npos &&
                    cursor != std::string::npos &&
                    tail.size() - std::min({mouse, leave, cursor}) < 80;
  std::printf("screen left %s\n", left ? "yes" : "no");
  return 0;
}
