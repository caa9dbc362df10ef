// The terminal as the program holds it: its description (terminfo), its
// modes, the signals that end, suspend, resume or resize the program, the
// bytes read from it and written to it, and the way back to the terminal as
// it was, on every way out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/backend.h"

struct screen;  // ncurses' SCREEN

namespace zq::terminal {

class TerminalSession {
 public:
  // Takes over the terminal on standard input and output: the locale, the
  // signal handlers, the terminal's description. Returns nullptr with a
  // one-line reason in `error` when they are not a terminal, the terminal
  // cannot be set up, or another session is open.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // --- the terminal's description ---
  bool Utf8() const { return utf8_; }
  // A capability's string without padding marks; empty when it has none.
  std::string String(const char* name) const;
  // Whether the capability asks for padding ($<n>): the terminal needs
  // delays that only curses knows how to give.
  bool Padded(const char* name) const;
  int Number(const char* name) const;  // -1 when absent
  bool Flag(const char* name) const;
  // A parameterised capability formatted; empty when absent.
  std::string Format(const char* name, int a, int b = 0) const;

  // --- modes ---
  // The program's modes: keys one at a time without echo, Ctrl-C still a
  // signal, no flow control (Ctrl-S and Ctrl-Q are keys; the PC keyboard had
  // none, and a terminal stopped by Ctrl-S would block every write). Writes
  // `enter` (alternate screen, keypad, ...) and keeps `leave` as the way
  // back, which the signal handlers write too. Also after a suspend: `enter`
  // again, then TakeResumed says the screen must be drawn again.
  void Begin(std::string_view enter, std::string_view leave);
  // Hands the terminal to curses for drawing (terminals the direct path
  // cannot drive); call before Begin. nullptr when curses fails.
  screen* StartCurses();
  // The way back: `leave`, curses ended, the modes as they were found. Safe
  // to call twice.
  void End();
  // More of the program's modes, once the terminal has said it has them:
  // `enter` is written now and after every resume, `leave` first on every
  // way back (suspend, signals, exit), so it undoes `enter` while the
  // screen `enter` was written on still shows. False, and nothing written,
  // when they do not fit beside the rest.
  bool AddModes(std::string_view enter, std::string_view leave);
  // The signal the terminal raises for the control code `code` typed (its
  // interrupt, quit and suspend characters), or 0: for keys that come as
  // sequences, which the terminal's line discipline never sees.
  int SignalOfControl(uint8_t code) const;

  // --- input and output ---
  // Writes all of `bytes`, unless a signal asks the program to end first.
  void Write(std::string_view bytes);
  // Whether input waits, without blocking.
  bool InputWaiting() const;
  // What waits on standard input, without blocking; a terminal gone (end of
  // input, hangup) becomes a pending SIGHUP.
  std::string Read();
  // Sleeps until `deadline` (steady milliseconds; none = no limit), a
  // signal that sets a flag below, or, with `watch_input`, input.
  enum class Woken { kDeadline, kInput, kSignal };
  Woken Wait(std::optional<Millis> deadline, bool watch_input);
  static Millis Now();
  // Rows and columns of the terminal.
  std::pair<int, int> Size() const;

  // --- signals ---
  bool BreakPending() const;
  bool TakeBreak();                        // Ctrl-C (SIGINT)
  std::optional<int> Termination() const;  // exit code of SIGTERM, SIGHUP, ...
  bool TakeResized();                      // SIGWINCH
  bool TakeResumed();                      // back from a suspend

 private:
  TerminalSession() = default;
  bool Start(std::string& error);

  bool utf8_ = false;
  std::string term_;
  screen* curses_ = nullptr;
  bool ended_ = false;
};

}  // namespace zq::terminal
