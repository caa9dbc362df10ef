#include "backends/terminal/terminal_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

#include "backends/terminal/terminal_mapping.h"
#include "console/text_screen.h"

namespace zq::terminal {

namespace {

// What signal handlers reach. A handler can only see process-wide state, so
// this is the one place the terminal code keeps any; Open allows a single
// session, which owns it while it lives.
struct SignalState {
  volatile sig_atomic_t open = 0;
  // The program's modes are set: the way back applies.
  volatile sig_atomic_t begun = 0;
  volatile sig_atomic_t break_pending = 0;
  volatile sig_atomic_t termination = 0;  // signal number, 0 = none
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t continued = 0;  // counts SIGCONTs, so a stop can tell it happened
  // A write was cut short by a signal asking the program to end: the
  // terminal may hold part of a frame and may have stopped reading.
  volatile sig_atomic_t output_cut = 0;
  bool exit_hook = false;
  int wake_read = -1;
  int wake_write = -1;
  termios shell{};  // as found
  bool have_shell = false;
  termios program{};
  char enter[256] = {};
  size_t enter_length = 0;
  char leave[256] = {};
  size_t leave_length = 0;
  struct sigaction previous[NSIG] = {};
  bool installed[NSIG] = {};
};
SignalState g_signals;

constexpr char kCancel = '\x18';  // CAN: ends any escape sequence left open

void WriteRaw(const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

void Wake() {
  const int saved = errno;
  if (g_signals.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signals.wake_write, &byte, 1);
  }
  errno = saved;
}

// Ctrl-C and the ending signals end the program, and its screen goes: what
// the terminal has not yet taken of it is dropped, so that a terminal which
// stopped reading neither keeps a write blocked (it has room again) nor
// blocks the way back. The way back then begins with CAN (End).
void DropUnwritten() {
  if (!g_signals.begun) return;
  tcflush(STDOUT_FILENO, TCOFLUSH);
  g_signals.output_cut = 1;
}

void OnBreak(int) {
  const int saved = errno;
  g_signals.break_pending = 1;
  DropUnwritten();
  Wake();
  errno = saved;
}

void OnEnd(int signo) {
  const int saved = errno;
  g_signals.termination = signo;
  DropUnwritten();
  Wake();
  errno = saved;
}

void OnResize(int) {
  g_signals.resized = 1;
  Wake();
}

// Only async-signal-safe calls from here on.

void OnFatal(int signo) {
  // The terminal back, then death the way the signal would have dealt it
  // (SA_RESETHAND restored the default action). What the terminal has not
  // yet taken of the game's screen is discarded (the screen goes anyway), so
  // that a terminal which stopped reading does not block the way back.
  if (g_signals.begun) {
    tcflush(STDOUT_FILENO, TCOFLUSH);
    WriteRaw(&kCancel, 1);
    WriteRaw(g_signals.leave, g_signals.leave_length);
    if (g_signals.have_shell) tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.shell);
  }
  raise(signo);
}

// Whether this process group has the terminal (or it cannot tell).
bool InForeground() {
  const pid_t group = tcgetpgrp(STDIN_FILENO);
  return group < 0 || group == getpgrp();
}

// The parent of a process, from /proc (open and read only: this runs in
// signal handlers); 0 if it cannot be read.
pid_t ParentOf(pid_t pid) {
  char path[32] = "/proc/";
  size_t at = 6;
  char digits[12];
  size_t count = 0;
  for (unsigned long v = static_cast<unsigned long>(pid); count == 0 || v > 0; v /= 10)
    digits[count++] = static_cast<char>('0' + v % 10);
  while (count > 0) path[at++] = digits[--count];
  memcpy(path + at, "/stat", 6);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char stat[512];
  const ssize_t n = read(fd, stat, sizeof stat);
  close(fd);
  if (n <= 0) return 0;
  // "pid (name) state ppid ...": the name may hold anything, so from its
  // last ')'.
  ssize_t i = n - 1;
  while (i > 0 && stat[i] != ')') --i;
  i += 4;  // ") S "
  pid_t parent = 0;
  for (; i < n && stat[i] >= '0' && stat[i] <= '9'; ++i) parent = parent * 10 + (stat[i] - '0');
  return parent;
}

// Whether the kernel would throw a stop away: it does so for a process group
// that no job-control shell of its session can continue (an orphaned group),
// as when the game leads its own session (`xterm -e`, `setsid`, a tmux pane
// running it directly) or runs under a wrapper that does. Followed up our
// own line of parents: the first one outside our group decides.
bool StopWouldBeDiscarded() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t pid = getpid();
  for (int depth = 0; depth < 64; ++depth) {
    if (pid == session) return true;  // a session leader's parent is in another session
    const pid_t parent = depth == 0 ? getppid() : ParentOf(pid);
    if (parent <= 1) return true;
    if (getpgid(parent) != group) return getsid(parent) != session;
    pid = parent;
  }
  return false;
}

// Stops the process as the signal's default action would, inside its
// handler; returns once continued, true if it was stopped at all.
bool StopHere(int signo) {
  const sig_atomic_t continues = g_signals.continued;
  struct sigaction ours {};
  sigaction(signo, nullptr, &ours);
  signal(signo, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);  // stopped here until SIGCONT, whose handler runs first
  sigaction(signo, &ours, nullptr);
  return g_signals.continued != continues;
}

// The program's modes and screen again, drawn anew at the next poll.
void TakeTerminalBack() {
  tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.program);
  WriteRaw(g_signals.enter, g_signals.enter_length);
  g_signals.resumed = 1;
  Wake();
}

void OnStop(int signo) {
  // Ctrl-Z, or a read or mode change from the background (SIGTTIN,
  // SIGTTOU): the terminal as it was for the shell, then stop as the
  // default action would; continued, OnContinue takes the terminal again.
  // A stop waits for nothing: what the terminal has not taken is dropped
  // (the screen is drawn anew on the way back), so that a terminal which
  // stopped reading cannot hold the program here. From the background the
  // terminal is another's, and is left alone. Where no stop can happen the
  // game keeps the terminal and goes on; should the kernel throw the stop
  // away all the same, the terminal is taken back at once.
  const int saved = errno;
  if (StopWouldBeDiscarded()) {
    errno = saved;
    return;
  }
  const bool gave_back = g_signals.begun && InForeground();
  if (gave_back) {
    tcflush(STDOUT_FILENO, TCOFLUSH);
    WriteRaw(&kCancel, 1);
    WriteRaw(g_signals.leave, g_signals.leave_length);
    if (g_signals.have_shell) tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.shell);
  }
  if (!StopHere(signo) && gave_back && g_signals.begun) TakeTerminalBack();
  errno = saved;
}

void OnContinue(int) {
  // Whoever had the terminal meanwhile left it as they liked: the modes and
  // the alternate screen again, and the screen drawn anew. Continued in the
  // background (bg), the program stops again as it would on its first
  // write, until it is brought to the foreground.
  const int saved = errno;
  g_signals.continued = g_signals.continued + 1;
  if (g_signals.begun) {
    if (!InForeground()) StopHere(SIGTTOU);
    if (InForeground()) TakeTerminalBack();
  }
  errno = saved;
}

// A program that calls exit() from deep inside never reaches End; the
// terminal is given back all the same.
void RestoreAtExit() {
  if (!g_signals.begun) return;
  g_signals.begun = 0;
  WriteRaw(g_signals.leave, g_signals.leave_length);
  if (g_signals.have_shell) tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.shell);
}

// Every signal whose default action ends the process, other than the three
// the game acts on itself (the real-time signals are added at run time).
constexpr int kFatalSignals[] = {SIGSEGV,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,   SIGQUIT, SIGTRAP,
                                 SIGSYS,    SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,  SIGXCPU, SIGXFSZ,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

template <typename F>
void ForEachFatalSignal(F f) {
  for (int s : kFatalSignals) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

void Install(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  g_signals.installed[signo] = sigaction(signo, &action, &g_signals.previous[signo]) == 0;
}

// Those ignored when the program started (nohup, a shell without job
// control) stay ignored.
void InstallUnlessIgnored(int signo, void (*handler)(int), int flags) {
  Install(signo, handler, flags);
  const struct sigaction& previous = g_signals.previous[signo];
  if (g_signals.installed[signo] && !(previous.sa_flags & SA_SIGINFO) &&
      previous.sa_handler == SIG_IGN) {
    sigaction(signo, &previous, nullptr);
    g_signals.installed[signo] = false;
  }
}

void Uninstall(int signo) {
  if (!g_signals.installed[signo]) return;
  sigaction(signo, &g_signals.previous[signo], nullptr);
  g_signals.installed[signo] = false;
}

void InstallAll() {
  // Ctrl-C and the ending signals interrupt a blocked write or wait (no
  // SA_RESTART), so that they are acted on at once.
  Install(SIGINT, OnBreak, 0);
  Install(SIGTERM, OnEnd, 0);
  Install(SIGHUP, OnEnd, 0);
  Install(SIGWINCH, OnResize, SA_RESTART);
  ForEachFatalSignal(
      [](int s) { InstallUnlessIgnored(s, OnFatal, static_cast<int>(SA_RESETHAND | SA_NODEFER)); });
  for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) InstallUnlessIgnored(s, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
}

void UninstallAll() {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
    Uninstall(s);
  ForEachFatalSignal(Uninstall);
}

// The program's own descriptors stay clear of 0, 1 and 2: with one of them
// closed at start, a pipe would otherwise take its place and whatever writes
// to standard error would write into it.
int AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

void DrainWake() {
  char buffer[64];
  while (read(g_signals.wake_read, buffer, sizeof buffer) > 0) {
  }
}

bool Store(char* buffer, size_t capacity, size_t& length, std::string_view text) {
  if (text.size() > capacity) return false;
  std::memcpy(buffer, text.data(), text.size());
  length = text.size();
  return true;
}

const char* RawString(const char* name) {
  const char* cap = tigetstr(name);
  // curses says "not a string capability" with the address -1.
  if (cap == nullptr ||
      cap == reinterpret_cast<const char*>(-1))  // NOLINT(performance-no-int-to-ptr)
    return nullptr;
  return cap;
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  if (g_signals.open) {
    error = "the terminal is already in use by this program";
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  if (!session->Start(error)) return nullptr;
  return session;
}

bool TerminalSession::Start(std::string& error) {
  // The locale's character set first: the glyphs are written, and keys
  // read, in it. Nothing else of the locale matters here, and loading all
  // of it would cost the start a dozen files.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  g_signals.wake_read = AboveStandardStreams(fds[0]);
  g_signals.wake_write = AboveStandardStreams(fds[1]);
  if (g_signals.wake_read < 0 || g_signals.wake_write < 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    if (g_signals.wake_read >= 0) close(g_signals.wake_read);
    if (g_signals.wake_write >= 0) close(g_signals.wake_write);
    g_signals.wake_read = g_signals.wake_write = -1;
    return false;
  }
  g_signals.have_shell = tcgetattr(STDIN_FILENO, &g_signals.shell) == 0;
  g_signals.begun = 0;
  g_signals.break_pending = 0;
  g_signals.termination = 0;
  g_signals.resized = 0;
  g_signals.resumed = 0;
  g_signals.output_cut = 0;
  g_signals.enter_length = g_signals.leave_length = 0;
  g_signals.open = 1;
  if (!g_signals.exit_hook) g_signals.exit_hook = std::atexit(RestoreAtExit) == 0;
  InstallAll();

  const char* term = std::getenv("TERM");
  term_ = term != nullptr ? term : "";
  int result = 0;
  errno = 0;
  if (setupterm(term, STDOUT_FILENO, &result) != OK) {
    SetupFailure failure;
    failure.term = term_;
    failure.result = result;
    failure.error_number = errno;
    error = DescribeSetupFailure(failure);
    End();
    return false;
  }
  return true;
}

TerminalSession::~TerminalSession() { End(); }

std::string TerminalSession::String(const char* name) const {
  const char* cap = RawString(name);
  if (cap == nullptr) return {};
  std::string text;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    text.push_back(*p);
  }
  return text;
}

bool TerminalSession::Padded(const char* name) const {
  const char* cap = RawString(name);
  return cap != nullptr && std::strstr(cap, "$<") != nullptr;
}

int TerminalSession::Number(const char* name) const {
  const int n = tigetnum(name);
  return n < 0 ? -1 : n;
}

bool TerminalSession::Flag(const char* name) const { return tigetflag(name) > 0; }

std::string TerminalSession::Format(const char* name, int a, int b) const {
  const char* cap = RawString(name);
  if (cap == nullptr) return {};
  const char* text = tiparm(cap, a, b);
  return text == nullptr ? std::string() : std::string(text);
}

screen* TerminalSession::StartCurses() {
  // curses reads the description afresh for its screen.
  del_curterm(cur_term);
  curses_ = newterm(term_.c_str(), stdout, stdin);
  if (curses_ == nullptr) {
    // Its set-up is gone with the failed screen: the description again.
    int result = 0;
    setupterm(term_.c_str(), STDOUT_FILENO, &result);
    return nullptr;
  }
  set_term(curses_);
  return curses_;
}

void TerminalSession::Begin(std::string_view enter, std::string_view leave) {
  if (!Store(g_signals.enter, sizeof g_signals.enter, g_signals.enter_length, enter))
    g_signals.enter_length = 0;
  if (!Store(g_signals.leave, sizeof g_signals.leave, g_signals.leave_length, leave))
    g_signals.leave_length = 0;
  termios modes = g_signals.shell;
  if (g_signals.have_shell) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    modes.c_lflag |= ISIG;  // Ctrl-C stays the Ctrl-Break
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    g_signals.program = modes;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }
  // curses keeps its own note of the program's modes, for its refreshes.
  if (curses_ != nullptr) def_prog_mode();
  g_signals.begun = 1;
  Write(enter);
}

void TerminalSession::End() {
  if (ended_) return;
  ended_ = true;
  if (!g_signals.open) return;
  if (g_signals.begun) {
    if (g_signals.output_cut) {
      __fpurge(stdout);  // nothing more of the screen, not even what stdio holds
    } else {
      std::fflush(stdout);
    }
    if (g_signals.output_cut) {
      // The terminal stopped reading in the middle of a frame. Waiting for
      // it to drain (as endwin does) could last forever: the rest of the
      // frame is discarded instead, and CAN ends any escape sequence the
      // frame left open.
      tcflush(STDOUT_FILENO, TCOFLUSH);
      WriteRaw(&kCancel, 1);
    } else if (curses_ != nullptr) {
      endwin();
    }
    g_signals.begun = 0;
    WriteRaw(g_signals.leave, g_signals.leave_length);
    if (g_signals.have_shell) tcsetattr(STDIN_FILENO, TCSANOW, &g_signals.shell);
  }
  g_signals.output_cut = 0;
  UninstallAll();
  if (curses_ != nullptr) {
    delscreen(curses_);
    curses_ = nullptr;
  } else if (cur_term != nullptr) {
    del_curterm(cur_term);
  }
  close(g_signals.wake_read);
  close(g_signals.wake_write);
  g_signals.wake_read = g_signals.wake_write = -1;
  g_signals.open = 0;
}

void TerminalSession::Write(std::string_view bytes) {
  // A piece at a time, each smaller than a terminal's buffer: once a signal
  // asking the program to end has emptied the buffer (DropUnwritten), the
  // piece under way fits, and the next is not written. So a terminal that
  // stops reading holds a write only until such a signal, even one that
  // comes just before the write begins.
  constexpr size_t kPiece = 4096;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    if (g_signals.termination || g_signals.break_pending) {
      g_signals.output_cut = 1;
      return;
    }
    const ssize_t n = write(STDOUT_FILENO, p, std::min(left, kPiece));
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: the next read reports the hangup
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

bool TerminalSession::InputWaiting() const {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0;
}

std::string TerminalSession::Read() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, 0);
    if (ready <= 0) break;
    if (in.revents & (POLLHUP | POLLERR | POLLNVAL) && !(in.revents & POLLIN)) {
      g_signals.termination = SIGHUP;  // the terminal went away: end as a hangup would
      break;
    }
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    // The end of the input, or the terminal gone (EIO).
    g_signals.termination = SIGHUP;
    break;
  }
  return bytes;
}

TerminalSession::Woken TerminalSession::Wait(std::optional<Millis> deadline, bool watch_input) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    // Flags the caller must act on before it waits again. (Ctrl-C waits for
    // the next key read or text write: the wake pipe reports it once.)
    if (g_signals.termination || g_signals.resized || g_signals.resumed) return Woken::kSignal;
    timespec timeout{};
    timespec* limit = nullptr;
    if (deadline) {
      const auto left = Clock::time_point{std::chrono::milliseconds(*deadline)} - Clock::now();
      if (left <= Clock::duration::zero()) return Woken::kDeadline;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      limit = &timeout;
    }
    pollfd fds[2] = {{g_signals.wake_read, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int n = ppoll(fds, watch_input ? 2 : 1, limit, nullptr);
    if (n == 0) return Woken::kDeadline;
    if (n < 0) continue;  // a signal: its flag, and the wake pipe, follow
    if (watch_input && fds[1].revents != 0) return Woken::kInput;
    if (fds[0].revents & POLLIN) {
      DrainWake();
      return Woken::kSignal;
    }
  }
}

Millis TerminalSession::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::pair<int, int> TerminalSession::Size() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    return {size.ws_row, size.ws_col};
  const int described_rows = Number("lines");
  const int described_columns = Number("cols");
  return {described_rows > 0 ? described_rows : kScreenRows,
          described_columns > 0 ? described_columns : kMaxColumns};
}

bool TerminalSession::BreakPending() const { return g_signals.break_pending != 0; }

bool TerminalSession::TakeBreak() {
  if (!g_signals.break_pending) return false;
  g_signals.break_pending = 0;
  return true;
}

std::optional<int> TerminalSession::Termination() const {
  if (g_signals.termination) return 128 + g_signals.termination;
  return std::nullopt;
}

bool TerminalSession::TakeResized() {
  if (!g_signals.resized) return false;
  g_signals.resized = 0;
  return true;
}

bool TerminalSession::TakeResumed() {
  if (!g_signals.resumed) return false;
  g_signals.resumed = 0;
  return true;
}

}  // namespace zq::terminal
