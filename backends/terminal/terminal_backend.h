// The console in a terminal: the text screen centred in it (a 40-column
// cell in two terminal columns), keys decoded to the PC's codes, the
// speaker through the SDL audio device, and the terminal given back as it
// was on every way out. It puts together the terminal's jobs:
//   terminal_session   modes, signals, suspend, resize, reading, writing,
//                      the way back
//   key_decoder        bytes and their times -> keys
//   terminal_renderer  last frame, next frame, capabilities -> bytes, for
//                      ECMA-48 terminals in UTF-8 (nearly all)
//   curses_screen      the same frames through curses, for the others
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "backends/terminal/curses_screen.h"
#include "backends/terminal/key_decoder.h"
#include "backends/terminal/terminal_renderer.h"
#include "backends/terminal/terminal_session.h"
#include "console/backend.h"
#include "console/speaker.h"
#include "console/text_screen.h"

namespace zq {

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output. Returns nullptr
  // with a one-line reason in `error` when they are not a terminal, the
  // terminal cannot be set up or another TerminalBackend is active.
  static std::unique_ptr<TerminalBackend> Create(std::string& error);
  // Gives the terminal back if Finish did not.
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void Present(const TextScreen& screen) override;
  std::optional<KeyEvent> PollKey() override;
  std::optional<KeyEvent> WaitKey() override;
  Millis Now() override;
  void SleepUntil(Millis t) override;
  void Speaker(int frequency, Millis at) override;
  bool IsColourDisplay() override { return colour_; }
  std::optional<Click> TakeClick() override;
  bool TakeBreak() override;
  std::optional<int> PendingTermination() override;
  // Gives the terminal back. On a terminal the game refuses (no colours),
  // whose apology stands on a cleared screen, the normal screen is cleared
  // too.
  void Finish(const TextScreen& final_screen, int exit_code) override;

 private:
  explicit TerminalBackend(std::unique_ptr<terminal::TerminalSession> session);
  bool Start(std::string& error);
  // Takes a resize or a resume the signals reported: the last frame whole.
  void Catch();
  void Show(const TextScreen& screen);
  // Reads what waits and decodes it into keys_ and clicks_.
  void Pump();
  // What the decoder can tell by `now`, into keys_ and clicks_.
  void Decode(Millis now);
  // The kitty keyboard protocol, where the terminal has it: asked for at
  // the start, its flag 1 pushed once the terminal answers (the answer is
  // not waited for), popped on every way out.
  void AskForKeyboardProtocol();
  void TakeKeyboardProtocol();

  std::unique_ptr<terminal::TerminalSession> session_;
  std::optional<terminal::TerminalRenderer> renderer_;  // the direct path
  std::unique_ptr<terminal::CursesScreen> curses_;      // or curses
  terminal::KeyDecoder decoder_{{}};
  std::deque<KeyEvent> keys_;
  std::deque<Click> clicks_;
  std::unique_ptr<zq::Speaker> speaker_;
  bool colour_ = false;
  std::string refusal_clear_;  // the terminal's clear, when it has no colours
  bool have_screen_ = false;
  bool asked_keyboard_protocol_ = false;
  bool keyboard_protocol_ = false;
  uint64_t last_version_ = 0;
  // The scramble polls for keys after every draw, thousands of times a
  // millisecond: the terminal is looked at once a millisecond at most.
  Millis last_empty_poll_ = -1;
};

}  // namespace zq
